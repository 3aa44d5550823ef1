// The streams every decoder reads through: an abstract CDibFile, one over a C FILE and one over a
// byte buffer in memory that can grow when written. Results follow the C library's habits
// (counts, true/false, -1 at the end); nothing is thrown and nothing is logged.
#pragma once

#include <cstdio>

#include "platform/base/types.h"

class CDibFile {
 public:
  virtual ~CDibFile() = default;
  virtual bool Close() = 0;
  // Whole elements read; a read past the end yields fewer.
  virtual DWORD Read(void* buffer, DWORD size, DWORD count) = 0;
  virtual DWORD Write(const void* buffer, DWORD size, DWORD count) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual bool Seek(std::int32_t offset, std::int32_t origin) = 0;
  virtual std::int32_t Tell() = 0;
  virtual std::int32_t Size() = 0;
  virtual bool Flush() = 0;
  virtual bool Eof() = 0;
  virtual std::int32_t Error() = 0;
  // Writes one byte through Write.
  virtual bool PutC(BYTE c);
  // 0 to 255, or -1 at the end.
  virtual std::int32_t GetC() = 0;
  virtual char* GetS(char* buffer, std::int32_t n) = 0;
  virtual std::int32_t Scanf(const char* format, void* output) = 0;
};

// A stream over a FILE. A file handed in by the caller is never closed by the object; one opened
// with Open is closed on Close and on destruction.
class CDibIOFile : public CDibFile {
 public:
  explicit CDibIOFile(std::FILE* file = nullptr);
  ~CDibIOFile() override;
  // A copy reads the same FILE but never closes it, so the file is closed once.
  CDibIOFile(const CDibIOFile& other);
  CDibIOFile& operator=(const CDibIOFile& other);

  bool Open(const char* name, const char* mode);

  bool Close() override;
  DWORD Read(void* buffer, DWORD size, DWORD count) override;
  DWORD Write(const void* buffer, DWORD size, DWORD count) override;
  bool Seek(std::int32_t offset, std::int32_t origin) override;
  std::int32_t Tell() override;
  std::int32_t Size() override;
  bool Flush() override;
  bool Eof() override;
  std::int32_t Error() override;
  bool PutC(BYTE c) override;
  std::int32_t GetC() override;
  char* GetS(char* buffer, std::int32_t n) override;
  std::int32_t Scanf(const char* format, void* output) override;

 protected:
  std::FILE* m_file;
  bool m_closeFile;
};

// A stream over a byte buffer. A caller's buffer is read in place and never freed or written:
// the first write, or a growth, copies it into a block the stream owns. Sizes and positions are
// kept below 2^31; every computation on them is made in 64 bits.
class CDibMemFile : public CDibFile {
 public:
  CDibMemFile(BYTE* buffer = nullptr, DWORD size = 0);
  ~CDibMemFile() override;
  // A copy reads the same bytes but never frees them, so the block is freed once.
  CDibMemFile(const CDibMemFile& other);
  CDibMemFile& operator=(const CDibMemFile& other);

  bool Close() override;
  DWORD Read(void* buffer, DWORD size, DWORD count) override;
  DWORD Write(const void* buffer, DWORD size, DWORD count) override;
  bool Seek(std::int32_t offset, std::int32_t origin) override;
  std::int32_t Tell() override;
  std::int32_t Size() override;
  bool Flush() override;
  bool Eof() override;
  std::int32_t Error() override;
  bool PutC(BYTE c) override;
  std::int32_t GetC() override;
  char* GetS(char* buffer, std::int32_t n) override;
  std::int32_t Scanf(const char* format, void* output) override;

  // The bytes and the allocated size, for tests and for callers that wrote into the stream.
  const BYTE* Buffer() const { return m_buffer; }
  std::int32_t Capacity() const { return m_capacity; }
  bool OwnsBuffer() const { return m_freeBuffer; }

 protected:
  // Makes room for at least `needed` bytes in a block the stream owns.
  bool Alloc(std::int64_t needed);

  BYTE* m_buffer;
  std::int32_t m_size;
  bool m_freeBuffer;
  std::int32_t m_position;
  std::int32_t m_capacity;
};
