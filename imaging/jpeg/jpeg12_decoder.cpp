// The 12-bit IJG library's decompressor over a memory source, with an error
// handler that returns through longjmp instead of ending the process.
#include "imaging/jpeg/jpeg12_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <memory>

extern "C" {
#include <gdcm-3.0/gdcmjpeg/12/jpeglib.h>
}

namespace {

struct TErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr Info) {
  auto* err = reinterpret_cast<TErrorManager*>(Info->err);
  (*Info->err->format_message)(Info, err->Message);
  std::longjmp(err->Jump, 1);
}

void NoOutput(j_common_ptr) {}

// The whole frame is in memory: the source hands it over at once and,
// when the library asks for more, an end-of-image marker.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr Info) {
  Info->src->next_input_byte = kEndOfImage;
  Info->src->bytes_in_buffer = 2;
  return TRUE;
}
void SkipInput(j_decompress_ptr Info, long Count) {
  if (Count <= 0) return;
  if (size_t(Count) > Info->src->bytes_in_buffer) {
    FillInput(Info);
    return;
  }
  Info->src->next_input_byte += Count;
  Info->src->bytes_in_buffer -= size_t(Count);
}
void TermSource(j_decompress_ptr) {}

// The decompressor and what longjmp must not see change: kept outside the
// function that calls setjmp.
struct TDecoder {
  jpeg_decompress_struct Info;
  TErrorManager Error;
  jpeg_source_mgr Source;
  std::vector<JSAMPLE> Row;
};

bool Decode(TDecoder& D, const uint8_t* Data, size_t Size, TJpeg12Image& Image, std::string& Error) {
  if (setjmp(D.Error.Jump) != 0) {
    Error = std::string("12-bit JPEG frame could not be decoded: ") + D.Error.Message;
    return false;
  }
  jpeg_create_decompress(&D.Info);
  D.Source.init_source = InitSource;
  D.Source.fill_input_buffer = FillInput;
  D.Source.skip_input_data = SkipInput;
  D.Source.resync_to_restart = jpeg_resync_to_restart;
  D.Source.term_source = TermSource;
  D.Source.next_input_byte = Data;
  D.Source.bytes_in_buffer = Size;
  D.Info.src = &D.Source;
  jpeg_read_header(&D.Info, TRUE);
  if (D.Info.data_precision != 12) {
    Error = "The JPEG frame is not coded with 12-bit samples";
    return false;
  }
  D.Info.out_color_space = D.Info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  if (D.Info.num_components != 1 && D.Info.num_components != 3) {
    Error = "12-bit JPEG frames of this colour space are not supported";
    return false;
  }
  const int64_t samples = int64_t(D.Info.image_width) * D.Info.image_height * D.Info.num_components;
  if (samples <= 0 || samples > kJpeg12MaxSamples) {
    Error = "The 12-bit JPEG frame is too large";
    return false;
  }
  jpeg_start_decompress(&D.Info);
  Image.Width = int32_t(D.Info.output_width);
  Image.Height = int32_t(D.Info.output_height);
  Image.Components = D.Info.output_components;
  const size_t rowSamples = size_t(Image.Width) * size_t(Image.Components);
  Image.Samples.assign(rowSamples * size_t(Image.Height), 0);
  D.Row.assign(rowSamples, 0);
  while (D.Info.output_scanline < D.Info.output_height) {
    const size_t y = D.Info.output_scanline;
    JSAMPROW rows[1] = {D.Row.data()};
    if (jpeg_read_scanlines(&D.Info, rows, 1) != 1) break;
    for (size_t i = 0; i < rowSamples; ++i)
      Image.Samples[y * rowSamples + i] = uint16_t(D.Row[i] < 0 ? 0 : D.Row[i] > 4095 ? 4095 : D.Row[i]);
  }
  jpeg_finish_decompress(&D.Info);
  return true;
}

}  // namespace

bool IEDecodeJpeg12(const uint8_t* Data, size_t Size, TJpeg12Image& Image, std::string& Error) {
  Image = TJpeg12Image();
  Error.clear();
  if (Data == nullptr || Size < 4) {
    Error = "The JPEG frame is empty";
    return false;
  }
  auto decoder = std::make_unique<TDecoder>();
  std::memset(&decoder->Info, 0, sizeof decoder->Info);
  decoder->Info.err = jpeg_std_error(&decoder->Error.Base);
  decoder->Error.Base.error_exit = ErrorExit;
  decoder->Error.Base.output_message = NoOutput;
  decoder->Error.Message[0] = 0;
  const bool ok = Decode(*decoder, Data, Size, Image, Error);
  jpeg_destroy_decompress(&decoder->Info);
  return ok;
}
