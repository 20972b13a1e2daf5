// The window's presenter: the screen (the visible page through the DAC, the
// text screen, or the x-ray's picture) converted into a streaming texture,
// only the rows that changed uploaded, and drawn into the window's output
// as --scaling says. It owns the picture's textures; the window owns the
// renderer and draws its overlays after the picture.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/frame_convert.h"
#include "platform/run/picture.h"

namespace platform {

class Presenter {
  public:
    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;
    ~Presenter() { release(); }

    void attach(SDL_Renderer* renderer) { renderer_ = renderer; }
    // integer, fit or stretch (presenter.cpp, picture_rect); for the next draw.
    void set_scaling(const std::string& scaling) { scaling_ = scaling; }
    // Destroys the textures; before the renderer goes.
    void release();

    // Makes the texture width x height; true when the size is new (the
    // window fits itself to it).
    bool resize(int width, int height);
    bool ready() const { return texture_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Converts the screen into the texture: the x-ray's picture when one is
    // given, else the text screen or the visible page. False when the
    // upload failed (all rows go up the next time).
    bool upload(const Machine& machine, const Picture* xray_picture);
    // The picture into an output of out_w x out_h.
    void draw(int out_w, int out_h);
    // The renderer lost its textures' contents.
    void contents_lost() { texture_stale_ = sharp_stale_ = true; }

  private:
    SDL_Rect picture_rect(int out_w, int out_h) const;
    void draw_picture(const SDL_Rect& dest, bool changed);

    SDL_Renderer* renderer_ = nullptr;
    std::string scaling_ = "integer";
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    // The picture enlarged by a whole factor, for sizes that are not a
    // whole multiple of the mode; rebuilt when the picture changes.
    SDL_Texture* sharp_ = nullptr;
    int sharp_width_ = 0, sharp_height_ = 0;
    bool sharp_stale_ = true;
    std::vector<uint8_t> text_pixels_ = std::vector<uint8_t>(text_screen_width * text_screen_height);
    FrameConverter converter_;
    std::vector<uint32_t> frame_;  // what the texture shows, kept for the next frame's changes
    bool texture_stale_ = true;    // new, or its contents lost: upload all of frame_
    bool changed_ = false;         // the last upload changed rows
};

}  // namespace platform
