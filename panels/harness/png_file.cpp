/*
 * Writes and reads PNG files through libspng, with pixels as tightly packed 8-bit RGBA. In both
 * directions `rc` stays zero while the steps succeed; the first failure skips the rest and becomes
 * the message.
 */
#include "harness/png_file.h"

#include <spng.h>

#include <cstdio>
#include <memory>

namespace plenvor::png {

Status write_rgba(const std::string& path, int w, int h, std::span<const uint8_t> rgba) {
  // The buffer must match the size exactly: 2 x 3 pixels need 24 bytes.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4)
    return Error{"nothing to write to " + path};
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return Error{"cannot write " + path};
  // Declared after `file`, so the context is freed before the file it uses is closed.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(w);
  ihdr.height = static_cast<uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int rc = spng_set_png_file(ctx.get(), file.get());
  if (!rc) rc = spng_set_ihdr(ctx.get(), &ihdr);
  if (!rc)
    rc = spng_encode_image(ctx.get(), const_cast<uint8_t*>(rgba.data()), rgba.size(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE);
  if (rc) return Error{"PNG encoding of " + path + " failed: " + spng_strerror(rc)};
  return {};
}

Result<Picture> read_rgba(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return Error{"cannot read " + path};
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), &spng_ctx_free);
  spng_ihdr ihdr{};
  size_t size = 0;
  int rc = spng_set_png_file(ctx.get(), file.get());
  if (!rc) rc = spng_get_ihdr(ctx.get(), &ihdr);
  // The size follows from the header and the output format, so the buffer can be made before
  // decoding.
  if (!rc) rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  Picture picture;
  if (!rc) {
    picture.rgba.resize(size);
    rc = spng_decode_image(ctx.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, 0);
  }
  // A failure at any step drops the picture, so no half-decoded pixels are returned.
  if (rc) return Error{"PNG decoding of " + path + " failed: " + spng_strerror(rc)};
  picture.width = static_cast<int>(ihdr.width);
  picture.height = static_cast<int>(ihdr.height);
  return picture;
}

}  // namespace plenvor::png
