// The picture on the page's canvas by WebGL (WebGL2 where the browser has
// it, WebGL1 otherwise): the frame's palette indices are a one-byte-a-pixel
// texture, updated by the rows that changed, and the palette a 256 x 1
// texture, updated when it changed; the fragment shader looks each pixel's
// colour up, so the canvas holds the 8-bit colours the program's own
// conversion gives (the DAC's 6 bits are widened on the C++ side, as
// natively). This costs the page a copy of the changed rows into the GPU's
// command stream instead of a 2-3 MB RGBA frame through putImageData and
// drawImage. Loaded before page.js, which falls back to a 2D canvas when
// this gives nothing or the context is lost.
'use strict';

// The shaders. The device pixel at the centre (x, y) from the top left
// shows the frame pixel under it; drawn "sharp", it is the bilinear blend
// of the frame enlarged `step` times without smoothing, so only the edges
// of the enlarged squares blend (as the 2D canvas's path draws it).
const screenShaders = {
  webgl2: {
    vertex: `#version 300 es
      in vec2 corner;
      void main() { gl_Position = vec4(corner, 0.0, 1.0); }`,
    head: `#version 300 es
      precision highp float;
      precision highp int;
      uniform highp sampler2D indices;
      uniform highp sampler2D palette;
      out vec4 shown;
      #define SHOW(c) shown = c
      vec3 at(vec2 p, vec2 size) {
        ivec2 texel = ivec2(clamp(p, vec2(0.0), size - 1.0));
        int index = int(texelFetch(indices, texel, 0).r * 255.0 + 0.5);
        return texelFetch(palette, ivec2(index, 0), 0).rgb;
      }`,
  },
  webgl1: {
    vertex: `
      attribute vec2 corner;
      void main() { gl_Position = vec4(corner, 0.0, 1.0); }`,
    head: `
      #ifdef GL_FRAGMENT_PRECISION_HIGH
      precision highp float;
      #else
      precision mediump float;
      #endif
      uniform sampler2D indices;
      uniform sampler2D palette;
      #define SHOW(c) gl_FragColor = c
      vec3 at(vec2 p, vec2 size) {
        vec2 texel = clamp(p, vec2(0.0), size - 1.0);
        float index = texture2D(indices, (texel + 0.5) / size).r;
        return texture2D(palette, vec2((floor(index * 255.0 + 0.5) + 0.5) / 256.0, 0.5)).rgb;
      }`,
  },
  main: `
    uniform vec2 frameSize;
    uniform vec2 canvasSize;
    uniform float step;   // the whole factor the frame is enlarged by; 0: nearest
    void main() {
      vec2 device = vec2(gl_FragCoord.x, canvasSize.y - gl_FragCoord.y);
      if (step == 0.0) {
        SHOW(vec4(at(floor(device * frameSize / canvasSize), frameSize), 1.0));
        return;
      }
      vec2 enlarged = frameSize * step;
      vec2 e = device * enlarged / canvasSize - 0.5;
      vec2 low = floor(e), f = e - low;
      vec2 e0 = clamp(low, vec2(0.0), enlarged - 1.0), e1 = clamp(low + 1.0, vec2(0.0), enlarged - 1.0);
      vec2 p0 = floor((e0 + 0.5) / step), p1 = floor((e1 + 0.5) / step);
      vec3 top = mix(at(p0, frameSize), at(vec2(p1.x, p0.y), frameSize), f.x);
      vec3 bottom = mix(at(vec2(p0.x, p1.y), frameSize), at(p1, frameSize), f.x);
      SHOW(vec4(mix(top, bottom, f.y), 1.0));
    }`,
};

// A WebGL screen on canvas, of the first kind in kinds ('webgl2',
// 'webgl1') the browser gives; null when it gives none. wait: each draw
// waits until the GPU has done it and all before it, so that a bench
// times the GPU's share of the frame too (by reading one pixel back:
// Chromium's gl.finish() only flushes).
function makeGlScreen(canvas, kinds, wait = false) {
  const attributes = {alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
                      preserveDrawingBuffer: false};
  let gl = null, kind = null;
  for (const k of kinds) {
    gl = canvas.getContext(k === 'webgl1' ? 'webgl' : k, attributes);
    if (gl) {
      kind = k;
      break;
    }
  }
  if (!gl) return null;
  const webgl2 = kind === 'webgl2';
  let program = null, indices = null, palette = null, uniforms = {};
  let textureWidth = 0, textureHeight = 0;
  let fresh = true;  // the textures hold nothing yet: the next frame goes up whole

  function compile(type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost())
      throw new Error('the picture\'s shader: ' + gl.getShaderInfoLog(shader));
    return shader;
  }
  function texture(unit) {
    const t = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, t);
    for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                                 [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]])
      gl.texParameteri(gl.TEXTURE_2D, name, value);
    return t;
  }
  function build() {
    const shaders = screenShaders[kind];
    program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, shaders.vertex));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, shaders.head + screenShaders.main));
    gl.bindAttribLocation(program, 0, 'corner');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost())
      throw new Error('the picture\'s shaders: ' + gl.getProgramInfoLog(program));
    gl.useProgram(program);
    for (const name of ['indices', 'palette', 'frameSize', 'canvasSize', 'step'])
      uniforms[name] = gl.getUniformLocation(program, name);
    gl.uniform1i(uniforms.indices, 0);
    gl.uniform1i(uniforms.palette, 1);
    // One triangle over the whole canvas.
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    indices = texture(0);
    palette = texture(1);
    gl.texImage2D(gl.TEXTURE_2D, 0, webgl2 ? gl.RGB8 : gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    textureWidth = textureHeight = 0;
    fresh = true;
  }
  build();
  const indexFormat = webgl2 ? gl.RED : gl.LUMINANCE;
  const onePixel = new Uint8Array(4);
  const screen = {
    kind,
    // The frame from the C++ side (page_glue.h): its changed rows and palette,
    // or all of it when the textures are new; false when nothing changed,
    // so the canvas still shows it.
    upload(picture, heap) {
      const {width, height} = picture;
      gl.activeTexture(gl.TEXTURE0);
      if (width !== textureWidth || height !== textureHeight) {
        gl.texImage2D(gl.TEXTURE_2D, 0, webgl2 ? gl.R8 : gl.LUMINANCE, width, height, 0, indexFormat,
                      gl.UNSIGNED_BYTE, null);
        [textureWidth, textureHeight] = [width, height];
        fresh = true;
      }
      if (!fresh && !picture.resized && picture.spans.length === 0 && !picture.paletteChanged) return false;
      const spans = fresh || picture.resized ? [0, height] : picture.spans;
      for (let i = 0; i < spans.length; i += 2) {
        const first = spans[i], rows = spans[i + 1] - first, at = picture.indices + first * width;
        if (webgl2) gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, rows, indexFormat, gl.UNSIGNED_BYTE, heap, at);
        else gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, rows, indexFormat, gl.UNSIGNED_BYTE,
                              heap.subarray(at, at + rows * width));
      }
      if (fresh || picture.paletteChanged) {
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE,
                         heap.subarray(picture.palette, picture.palette + 768));
      }
      fresh = false;
      return true;
    },
    // The picture over the whole canvas: by whole factors (step 0) or sharp-bilinear by step.
    draw(step) {
      if (textureWidth === 0) return;
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.uniform2f(uniforms.frameSize, textureWidth, textureHeight);
      gl.uniform2f(uniforms.canvasSize, canvas.width, canvas.height);
      gl.uniform1f(uniforms.step, step);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      if (wait) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, onePixel);
    },
  };
  return screen;
}
