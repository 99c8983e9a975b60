// Images of every format taken, made here with the libraries themselves (a
// GIF by hand): each gives the same dots; damaged and other files are told
// by their format; pictures of one colour on transparency take their shape
// from it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library_fixtures.h"
#include "printing/library/picture_import.h"

namespace {

using namespace printing;
using namespace library_fixtures;

// The picture is 88 x 52 dots, so an image of this size is expected to fill it with 2 x 2 pixels
// to a dot. An edge at an even pixel then falls between two dots, and no dot depends on how a
// mixed square is rounded.
constexpr int W = 176, H = 104;  // twice the dots each way

// RGB(A) of pixel (x, y).
using Paint = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

// Pixels 0 to 87 are black, which makes dots 0 to 43 set and 44 to 87 empty.
std::array<std::uint8_t, 4> LeftHalfBlack(int x, int) {
  const std::uint8_t v = x < W / 2 ? 0 : 255;
  return {v, v, v, 255};
}

// An image saved by gdk-pixbuf in one of its writers' formats.
Bytes PixbufImage(const char* type, const Paint& paint, bool alpha = false) {
  // The new pixbuf's memory is not cleared, so the loop below has to write each pixel.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, W, H);
  // Rows may be padded, so a row's start is found from the stride and not from the width times the
  // channels.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = alpha ? 4 : 3;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const auto p = paint(x, y);
      // Without alpha only the first three values are copied; a fourth would spill into the next
      // pixel.
      std::copy_n(p.begin(), channels, pixels + y * stride + x * channels);
    }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The list of save options ends with a null pointer, which must stay even when there are no
  // options. On success the buffer belongs to this function and goes back through g_free, after
  // its bytes are copied.
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  // Released before the result is looked at, so that the throwing path does not leak it.
  g_object_unref(pixbuf);
  if (!saved) {
    const std::string why = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error(std::string("gdk-pixbuf cannot write ") + type + ": " + why);
  }
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

// A GIF of black and white, its LZW codes written so that the code size
// never grows: a clear code before every two pixels.
Bytes Gif(const Paint& paint) {
  // The width and height are written low byte first. The palette after this header has four
  // entries of three bytes, of which the pixels use the first two, black and white.
  Bytes out = {'G', 'I', 'F', '8', '9', 'a', W & 0xFF, W >> 8, H & 0xFF, H >> 8, 0x91, 0, 0};
  const Bytes palette = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  out.insert(out.end(), palette.begin(), palette.end());
  const Bytes descriptor = {0x2C, 0, 0, 0, 0, W & 0xFF, W >> 8, H & 0xFF, H >> 8, 0, 2};
  out.insert(out.end(), descriptor.begin(), descriptor.end());
  Bytes data;
  std::uint32_t bits = 0;
  int count = 0;
  // Codes are three bits wide and packed from the low bit up; a byte goes out as soon as eight
  // bits are there. Clear, 0, 0 gives 100, 000, 000 in binary: the byte 4 goes out and one bit
  // waits. At most 7 bits wait when a code is added, so 32 bits are ample.
  auto code = [&](std::uint32_t c) {
    bits |= c << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(bits & 0xFF);
  };
  // Two-bit pixels use the codes 0 to 3, and the next two are reserved for clearing the table and
  // for the end. A decoder adds entries from 6 on as it reads pixels, and would widen its codes to
  // four bits once 7 is filled. Clearing after two pixels keeps it short of that.
  constexpr std::uint32_t Clear = 4, End = 5;
  int pixel = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x, ++pixel) {
      if (pixel % 2 == 0) code(Clear);
      code(paint(x, y)[0] == 0 ? 0 : 1);
    }
  code(End);
  // The last code rarely ends on a whole byte. Here 27457 codes of 3 bits make 10296 bytes and 3
  // bits over, which need a byte of their own.
  if (count > 0) data.push_back(bits & 0xFF);
  // Image data goes in blocks whose length is a single byte, so 255 is the most one can hold. The
  // 10297 bytes become 40 full blocks and one of 97.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // An empty block ends the image data, and the byte after it ends the file.
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The PNG has an alpha channel even when the paint is opaque, so the plain black and white case
// also goes through the decoder with alpha.
Bytes PngOf(const Paint& paint) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const auto p = paint(x, y);
      rgba.insert(rgba.end(), p.begin(), p.end());
    }
  return MakePng(W, H, PNG_FORMAT_RGBA, rgba.data());
}

// A refused image throws with the decoder's reason, so a test that expects a picture fails with
// that text. Finish is called only once decoding has succeeded.
ImportedPicture Import(const Bytes& bytes, const ImportOptions& options = {}) {
  PictureBuilder builder(options);
  std::string error;
  if (!DecodeImage(bytes, builder, error)) throw std::runtime_error(error);
  return builder.Finish();
}

// '#' for a column of dots, '.' for an empty one, '?' for one partly set.
std::string Columns(const DotRows& dots) {
  // A column counts as '#' only with all 52 dots set and as '.' with none, so a string of these
  // two signs alone fixes each dot of the picture.
  std::string cols;
  for (int x = 0; x < PictureWidth; ++x) {
    int n = 0;
    for (int y = 0; y < PictureHeight; ++y) n += DotIn(dots, x, y);
    cols += n == PictureHeight ? '#' : n == 0 ? '.' : '?';
  }
  return cols;
}

TEST(ImageFormats, EachFormatTakenGivesTheSameDots) {
  const std::string half = std::string(44, '#') + std::string(44, '.');
  // One flag a pixel, row after row, true for black.
  std::vector<bool> black(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) black[static_cast<std::size_t>(y * W + x)] = x < W / 2;
  const struct {
    const char* what;
    Bytes bytes;
    bool lossy;
  } cases[] = {
      {"PNG", PngOf(LeftHalfBlack), false},
      {"PBM", Pbm(W, H, black), false},
      {"JPEG", PixbufImage("jpeg", LeftHalfBlack), true},
      {"BMP", PixbufImage("bmp", LeftHalfBlack), false},
      {"TIFF", PixbufImage("tiff", LeftHalfBlack), false},
      {"WebP", PixbufImage("webp", LeftHalfBlack), true},
      {"GIF", Gif(LeftHalfBlack), false},
      {"SVG",
       Text("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "width=\"176\" height=\"104\"><rect width=\"88\" height=\"104\"/></svg>\n"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportedPicture pic = Import(c.bytes);
    EXPECT_EQ(pic.placement, (Placement{0, 0, 88, 52}));
    const std::string cols = Columns(pic.dots);
    // The edge lies between columns 43 and 44. Two columns on each side of it, 42 to 45, are left
    // unchecked for the lossy formats, and the other 84 must be exact.
    if (c.lossy) {
      // Compression may blur the edge, nothing else.
      EXPECT_EQ(cols.substr(0, 42), std::string(42, '#')) << cols;
      EXPECT_EQ(cols.substr(46), std::string(42, '.')) << cols;
    } else {
      EXPECT_EQ(cols, half);
    }
    // A format that is not recognised becomes "?", which contains none of the names looked for.
    EXPECT_NE(ImageFormatName(c.bytes).value_or("?").find(c.what), std::string::npos);
  }
}

TEST(ImageFormats, DamagedAndOtherFilesNameTheirFormat) {
  const Bytes jpeg = PixbufImage("jpeg", LeftHalfBlack);
  const Bytes webp = PixbufImage("webp", LeftHalfBlack);
  const Bytes tiff = PixbufImage("tiff", LeftHalfBlack);
  const Bytes gif = Gif(LeftHalfBlack);
  // Images that hold zero bytes are built with their length given, or they would end at the first
  // one. The sizes in them are low byte first: 00 00 00 90 reads as 0x90000000, the 2415919104
  // bytes of the message, and 60 EA as 0xEA60, the GIF's 60000. Each must be refused with a
  // message that names the trouble, not by a failed allocation.
  const struct {
    const char* what;
    Bytes bytes;
    const char* said;
  } cases[] = {
      {"a JPEG cut short", Slice(jpeg, 0, 200), "a damaged JPEG image: "},
      {"a GIF cut short", Slice(gif, 0, 40), "a damaged GIF image: "},
      {"a WebP cut short", Slice(webp, 0, 30), "a damaged WebP image: "},
      {"a TIFF of nothing", Text(std::string("II*\0garbage garbage garbage", 27)),
       "a damaged TIFF image: "},
      {"a BMP header alone", Text(std::string("BM\x10\0\0\0\0\0", 8)), "a damaged BMP image: "},
      // Headers that would have the decoder allocate gigabytes.
      {"a BMP of a 2 GB header",
       Text(std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\0\0\0\x90\0\0\0\0\0\0\0\0", 26)),
       "a damaged BMP image: a header of 2415919104 bytes"},
      {"a BMP whose pixels begin 2 GB in",
       Text(std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\x80\x28\0\0\0\4\0\0\0\2\0\0\0", 26)),
       "a damaged BMP image: its pixels begin past its end"},
      {"a BMP of a palette of four billion colours",
       Text(std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\4\0\0\0\2\0\0\0\1\0\x08\0"
                        "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0",
                        54)),
       "a damaged BMP image: a palette of 4294967295 colours"},
      {"a GIF of 60000 x 60000", Text(std::string("GIF89a\x60\xEA\x60\xEA\x80\0\0", 13)),
       "the image is too large"},
      {"an SVG that ends inside", Text("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"),
       "a damaged SVG drawing: "},
      {"an SVG of no size", Text("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
       "without a size or a viewBox"},
      {"a PPM", Text("P6\n2 2\n255\n............"), "a PPM image, not an image this takes"},
      {"a ZIP", Text("PK\3\4...."), "a ZIP archive, not an image this takes"},
      {"text", Text("hello"),
       "not an image this takes (PNG, JPEG, GIF, BMP, TIFF, WebP, SVG or PBM)"},
  };
  for (const auto& c : cases) {
    // A fresh builder for each case, so that nothing a broken image left in one can reach the
    // next.
    PictureBuilder builder({});
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, builder, error)) << c.what;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
  }
}

// White on transparency, as logos are drawn for dark backgrounds: a white
// square in the left half.
std::array<std::uint8_t, 4> WhiteLogo(int x, int) {
  // The transparent pixels have black beneath them. A decoder that forgot the alpha would find
  // white on the left and black on the right, the exact reverse of the shape expected.
  return x < W / 2 ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                   : std::array<std::uint8_t, 4>{0, 0, 0, 0};
}
// Black and yellow on transparency: a picture with colours of its own.
std::array<std::uint8_t, 4> TwoColours(int x, int y) {
  // The upper left is black down to pixel row 51, which is dot row 25; below it is yellow.
  if (x >= W / 2) return {0, 0, 0, 0};
  return y < H / 2 ? std::array<std::uint8_t, 4>{0, 0, 0, 255}
                   : std::array<std::uint8_t, 4>{255, 255, 0, 255};
}

// With one colour on transparency, the opaque part becomes the dots whatever that colour is.
// Inverting swaps the halves, and the paper rule lays white on white and so leaves nothing.
// shapeFromAlpha must tell which of the two ways was taken, since the black logo's dots alone
// could not.
TEST(ImageFormats, OneColourOnTransparencyGivesItsShape) {
  const std::string left = std::string(44, '#') + std::string(44, '.');
  const std::string right = std::string(44, '.') + std::string(44, '#');
  ImportOptions paper, invert;
  paper.alpha = AlphaRule::Paper;
  invert.invert = true;
  const Bytes png = PngOf(WhiteLogo);
  const struct {
    const char* what;
    Bytes bytes;
    ImportOptions options;
    std::string columns;
    bool shape;
  } cases[] = {
      {"white logo", png, {}, left, true},
      {"white logo, inverted", png, invert, right, true},
      {"white logo on paper", png, paper, std::string(88, '.'), false},
      {"white logo in WebP", PixbufImage("webp", WhiteLogo, true), {}, left, true},
      {"white logo in SVG",
       Text("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 176 104\">"
            "<rect width=\"88\" height=\"104\" fill=\"white\"/></svg>"),
       {},
       left,
       true},
      // Opaque black anyway: the same dots either way.
      {"black logo",
       PngOf([](int x, int y) {
         // Only the colour changes; the alpha stays, so the shape is that of the white logo.
         auto p = WhiteLogo(x, y);
         p[0] = p[1] = p[2] = 0;
         return p;
       }),
       {},
       left,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportedPicture pic = Import(c.bytes, c.options);
    EXPECT_EQ(Columns(pic.dots), c.columns);
    EXPECT_EQ(pic.shapeFromAlpha, c.shape);
  }
  // Colours of its own: laid over the paper, the yellow as light as it.
  const ImportedPicture coloured = Import(PngOf(TwoColours), {});
  EXPECT_FALSE(coloured.shapeFromAlpha);
  // Dot rows 5 and 45 lie in the black and in the yellow half. Were the shape taken from the
  // transparency here, both dots would be set.
  EXPECT_TRUE(DotIn(coloured.dots, 10, 5));
  EXPECT_FALSE(DotIn(coloured.dots, 10, 45));
}

// The cases share one library and run in order, so the numbers in the messages count on. The two
// that only warn, with exit code 1, still add their pictures as 2 and 3, which is why the drawing
// is picture 4. A case put in between shifts the numbers after it.
TEST(ImageFormats, TheToolSaysHowAPictureWasMadeAndWarnsOfAllOrNothing) {
  testing_support::TempDir dir;
  WriteBytes(dir / "LIB.SDR", {});
  WriteBytes(dir / "LIB.SHP", {});
  WriteBytes(dir / "logo.png", PngOf(WhiteLogo));
  WriteBytes(dir / "logo.svg",
             Text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"176\" height=\"104\">"
                  "<rect width=\"88\" height=\"104\"/></svg>"));
  const struct {
    std::vector<std::string> args;
    int code;
    // Null where the case looks only at the exit code and the warning.
    const char* out;
    const char* err;
  } cases[] = {
      {{"logo.png", "logo"},
       0,
       "added picture 1 \"LOGO\": 176 x 104 pixels in 88 x 52 dots, the shape from its "
       "transparency, threshold 128 (from the image)\n",
       ""},
      {{"logo.png", "paper", "--alpha", "paper"},
       1,
       nullptr,
       "the picture has no dots; try another --threshold, --invert, --alpha or --dither"},
      {{"logo.png", "all", "--alpha", "paper", "--invert"}, 1, nullptr, "the picture is all dots"},
      {{"logo.svg", "drawn"},
       0,
       "added picture 4 \"DRAWN\": a drawing drawn at 88 x 52 dots, the shape from its "
       "transparency, threshold 128 (from the image)\n",
       ""},
  };
  for (const auto& c : cases) {
    // The first argument is the image's name in the test folder and gets its path here; the
    // picture's name and the options follow unchanged.
    std::vector<std::string> args = {"add", dir / "LIB.SDR", dir / c.args[0]};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = Tool(args);
    EXPECT_EQ(r.code, c.code) << c.args[1] << ": " << r.err;
    if (c.out) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // A value the option does not know is a mistake on the command line, exit code 2, unlike the
  // warnings above.
  const Result bad = Tool({"add", dir / "LIB.SDR", dir / "logo.png", "x", "--alpha", "glass"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--alpha needs shape or paper"), std::string::npos) << bad.err;
}

}  // namespace
