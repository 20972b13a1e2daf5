// The presenter: conversion through the DAC, the upload of changed rows,
// and sharp scaling.
#include "platform/window/presenter.h"

#include <algorithm>

namespace platform {

void Presenter::release() {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (texture_) SDL_DestroyTexture(texture_);
    sharp_ = texture_ = nullptr;
}

bool Presenter::resize(int width, int height) {
    if (texture_ && width == width_ && height == height_) return false;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    width_ = width;
    height_ = height;
    texture_stale_ = true;
    return true;
}

bool Presenter::upload(const Machine& machine, const Picture* xray_picture) {
    const bool text = machine.text_mode();
    const int width = width_, height = height_;
    // A streaming texture's locked pixels are write-only and need not hold
    // the last frame, so the frame is kept here, converted where its
    // indices changed, and only the rows that changed are uploaded.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (frame_.size() != size) frame_.assign(size, 0);  // a new mode
    const auto frame_pitch = static_cast<uint32_t>(width) * 4u;
    ColourTable table;
    FrameConverter::Rows rows;
    if (xray_picture != nullptr) {
        const Picture& picture = *xray_picture;
        colour_table_from_rgb(picture.palette, table);
        converter_.set_palette(table);
        rows = converter_.update(picture.pixels.data(), static_cast<uint32_t>(picture.width), width, height,
                                 frame_.data(), frame_pitch);
    } else if (text) {
        uint8_t rgb[256][3];
        text_palette(rgb);
        colour_table_from_rgb(rgb, table);
        converter_.set_palette(table);
        render_text_screen(machine.text_screen(), text_pixels_.data());
        rows = converter_.update(text_pixels_.data(), text_screen_width, width, height, frame_.data(), frame_pitch);
    } else {
        dac_colour_table(machine, table);
        converter_.set_palette(table);
        rows = converter_.update(machine.page_bytes(machine.visible_page()), machine.pitch(), width, height,
                                 frame_.data(), frame_pitch);
    }
    if (texture_stale_) rows = {0, height};
    const bool changed = rows.first < rows.end;
    if (changed) {
        const SDL_Rect changed{0, rows.first, width, rows.end - rows.first};
        const uint32_t* first = frame_.data() + static_cast<std::size_t>(rows.first) * static_cast<std::size_t>(width);
        // On failure the texture may lack these rows: all of them go up next time.
        texture_stale_ = SDL_UpdateTexture(texture_, &changed, first, static_cast<int>(frame_pitch)) != 0;
        if (texture_stale_) return false;
    }
    changed_ = changed;
    return true;
}

void Presenter::draw(int out_w, int out_h) { draw_picture(picture_rect(out_w, out_h), changed_); }

// Where the picture goes in an output of out_w x out_h, as --scaling says.
SDL_Rect Presenter::picture_rect(int out_w, int out_h) const {
    const int width = width_, height = height_;
    if (scaling_ == "stretch") return {0, 0, out_w, out_h};
    int factor = std::min(out_w / width, out_h / height);
    if (scaling_ == "integer" && factor >= 1)
        return {(out_w - width * factor) / 2, (out_h - height * factor) / 2, width * factor, height * factor};
    // fit, or a window smaller than the mode: the largest 4:3 rectangle,
    // the shape every mode had on the monitors it was made for.
    int w = std::min(out_w, out_h * 4 / 3), h = std::min(out_h, out_w * 3 / 4);
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// At a whole multiple of the mode each pixel is a square of whole pixels.
// Any other size (fit, stretch, a window smaller than the mode) is drawn
// sharp-bilinear: the picture is first enlarged by the whole factor just
// above that size, each pixel a square, and that is scaled to the size
// with linear filtering, which blends only the pixels along the squares'
// edges. Plain nearest scaling would make some pixels a row or column
// wider than others, and drop one-pixel lines outright when shrinking.
// Without render targets it falls back on nearest scaling.
void Presenter::draw_picture(const SDL_Rect& dest, bool changed) {
    const int width = width_, height = height_;
    if (dest.w % width == 0 && dest.h % height == 0 && dest.w / width == dest.h / height) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    int factor = std::max({1, (dest.w + width - 1) / width, (dest.h + height - 1) / height});
    if (info.max_texture_width > 0)
        factor = std::max(1, std::min({factor, info.max_texture_width / width, info.max_texture_height / height}));
    const int sharp_w = width * factor, sharp_h = height * factor;
    if (sharp_w != sharp_width_ || sharp_h != sharp_height_) {  // a failed one is not retried at its size
        if (sharp_) SDL_DestroyTexture(sharp_);
        const bool targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        sharp_ = targets ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             sharp_w, sharp_h)
                         : nullptr;
        if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_width_ = sharp_w;
        sharp_height_ = sharp_h;
        sharp_stale_ = true;
    }
    if (sharp_ == nullptr) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        return;
    }
    if (changed || sharp_stale_) {
        sharp_stale_ = SDL_SetRenderTarget(renderer_, sharp_) != 0 ||
                       SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0;
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dest);
}

}  // namespace platform
