// The JPEG decoder over libjpeg and the Exif reader that walks a JPEG file's markers before the
// library runs. The library decompresses; this class binds it to a CDibFile, routes its errors
// into the last error text, moves its rows into the picture and takes the resolution from the
// Exif or JFIF data.
#pragma once

#include <cstdint>
#include <memory>

#include "image/dib_image.h"
#include "platform/base/byte_reader.h"

struct jpeg_compress_struct;

// What the Exif reader gathers from a JPEG file. Texts are zero-terminated.
struct DibExifInfo {
  char version[5];
  char cameraMake[32];
  char cameraModel[40];
  char dateTime[20];
  std::int32_t height;
  std::int32_t width;
  std::int32_t orientation;
  std::int32_t isColor;
  std::int32_t process;
  std::int32_t flashUsed;
  float focalLength;
  float exposureTime;
  float apertureFNumber;
  float distance;
  float sensorWidth;
  float exposureBias;
  std::int32_t whiteBalance;
  std::int32_t meteringMode;
  std::int32_t exposureProgram;
  std::int32_t isoEquivalent;
  std::int32_t compressionLevel;
  float focalPlaneXRes;
  float focalPlaneYRes;
  float focalPlaneUnits;
  float xResolution;
  float yResolution;
  float resolutionUnit;
  float brightness;
  char comments[1000];
  const BYTE* thumbnailPointer;  // inside the reader's copy of the Exif data
  DWORD thumbnailSize;
  bool isExif;
};

// Walks the markers of a JPEG file and fills a DibExifInfo. Every offset and length read from
// the file is checked against the section that holds it before use.
class CDibExifReader {
 public:
  static constexpr int kMaxSections = 20;
  // Fills `info`, or a record of its own when `info` is null.
  explicit CDibExifReader(DibExifInfo* info = nullptr);
  ~CDibExifReader();
  CDibExifReader(const CDibExifReader&) = delete;
  CDibExifReader& operator=(const CDibExifReader&) = delete;

  // Read mode bit 0: Exif and comments; bit 1: keep the image data after the scan start too.
  bool ReadSections(CDibFile* file, std::int32_t readMode);
  // `data` is the APP1 payload after the 2 length bytes; `length` its byte count.
  bool ProcessExif(const BYTE* data, DWORD length);
  // One directory at offset `at` of the Exif block (counted from its TIFF header).
  bool ProcessDirectory(const platform::ByteReader& block, std::uint64_t at, DibExifInfo* info,
                        std::int32_t level);
  // One value of the format, read at the reader's position in the block's byte order.
  double ConvertValue(platform::ByteReader value, std::int32_t format) const;
  // `data` is a whole section, its 2 length bytes first.
  void ProcessComment(const BYTE* data, std::int32_t length);
  void ProcessFrameHeader(const BYTE* data, std::int32_t length, std::int32_t marker);

  const char* LastErrorText() const { return m_lastError; }
  DibExifInfo* Info() const { return m_info; }
  std::int32_t SectionsRead() const { return m_sectionsRead; }

 private:
  struct Section {
    BYTE* data = nullptr;
    std::int32_t type = 0;
    DWORD size = 0;
  };
  void SetError(const char* text);
  void DropLastSection();

  DibExifInfo* m_info;
  char m_lastError[256] = {};
  std::int32_t m_widestWidth = 0;
  std::int32_t m_motorola = 0;
  Section m_sections[kMaxSections];
  std::int32_t m_sectionsRead = 0;
  bool m_ownsInfo = false;
  std::int32_t m_directoriesSeen = 0;  // all directories of one Exif block, links included
};

class CDibImageJPG : public CDibImage {
 public:
  CDibImageJPG();
  ~CDibImageJPG() override;
  bool Decode(CDibFile* file);
  // Reads the Exif data from the stream's position and puts the position back.
  bool ReadExif(CDibFile* file);
  const DibExifInfo& ExifInfo() const { return m_exif; }
  std::int32_t DitherMode() const { return m_ditherMode; }

 private:
  std::unique_ptr<CDibExifReader> m_exifReader;
  DibExifInfo m_exif;
  std::int32_t m_ditherMode = 0;
};

// The write side of the stream adapter: the compressor writes its file through `file` in blocks
// of 4096 bytes. A short write, or a stream that reports an error when the last block is flushed,
// is the library's write error (JERR_FILE_WRITE). The adapter lives in the compressor's own
// memory and goes with it.
void JpegStreamAdapterDest(jpeg_compress_struct* cinfo, CDibFile* file);
