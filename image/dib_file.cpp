/*
 * Carries the byte input and output of the decoders over either a C FILE or a block of memory. The
 * FILE stream hands each call to the C library and adds null checks and the 32-bit limit on
 * positions. The memory stream keeps a buffer, a size, a capacity and a position; reads and writes
 * start at that position and advance it, and every write first passes through Alloc, which ensures
 * the block is the stream's own. Each class has an ownership flag that Close consults, and copies
 * clear it, so the original must outlive its copies.
 */
#include "image/dib_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

bool CDibFile::PutC(BYTE c) { return Write(&c, 1, 1) == 1; }

// ---- CDibIOFile ----

CDibIOFile::CDibIOFile(std::FILE* file) : m_file(file), m_closeFile(file == nullptr) {}

CDibIOFile::CDibIOFile(const CDibIOFile& other) : m_file(other.m_file), m_closeFile(false) {}

CDibIOFile& CDibIOFile::operator=(const CDibIOFile& other) {
  if (this != &other) {
    // Releases a FILE this object opened itself; a borrowed one is merely forgotten when the
    // pointer is replaced.
    Close();
    m_file = other.m_file;
    m_closeFile = false;
  }
  return *this;
}

CDibIOFile::~CDibIOFile() { Close(); }

bool CDibIOFile::Open(const char* name, const char* mode) {
  if (m_file != nullptr || name == nullptr || mode == nullptr) return false;
  m_file = std::fopen(name, mode);
  if (m_file == nullptr) return false;
  // Set here because the flag may be false from an earlier copy or assignment, and the new FILE
  // would then never be closed.
  m_closeFile = true;
  return true;
}

bool CDibIOFile::Close() {
  // A borrowed FILE stays attached and usable after Close, and the call still counts as success.
  if (m_file == nullptr || !m_closeFile) return true;
  const int result = std::fclose(m_file);
  // Cleared even when fclose fails, since the FILE may not be used again either way; this also
  // lets Open be called anew.
  m_file = nullptr;
  return result == 0;
}

DWORD CDibIOFile::Read(void* buffer, DWORD size, DWORD count) {
  if (m_file == nullptr || buffer == nullptr) return 0;
  return static_cast<DWORD>(std::fread(buffer, size, count, m_file));
}

DWORD CDibIOFile::Write(const void* buffer, DWORD size, DWORD count) {
  if (m_file == nullptr || buffer == nullptr) return 0;
  return static_cast<DWORD>(std::fwrite(buffer, size, count, m_file));
}

bool CDibIOFile::Seek(std::int32_t offset, std::int32_t origin) {
  if (m_file == nullptr) return false;
  return std::fseek(m_file, offset, origin) == 0;
}

std::int32_t CDibIOFile::Tell() {
  if (m_file == nullptr) return 0;
  const std::int64_t position = std::ftell(m_file);
  // Positions beyond what the interface can tell are reported as an error.
  return position > INT32_MAX ? -1 : static_cast<std::int32_t>(position);
}

// Measures by seeking to the end and back, so the caller's position is kept. The seek also clears
// the FILE's end-of-file mark.
std::int32_t CDibIOFile::Size() {
  if (m_file == nullptr) return -1;
  const std::int64_t position = std::ftell(m_file);
  if (position < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return -1;
  const std::int64_t size = std::ftell(m_file);
  std::fseek(m_file, position, SEEK_SET);
  return size < 0 || size > INT32_MAX ? -1 : static_cast<std::int32_t>(size);
}

bool CDibIOFile::Flush() { return m_file != nullptr && std::fflush(m_file) == 0; }

// True only once a read has run into the end, unlike the memory stream, which reports the end as
// soon as the position reaches the size.
bool CDibIOFile::Eof() { return m_file == nullptr || std::feof(m_file) != 0; }

std::int32_t CDibIOFile::Error() { return m_file == nullptr ? -1 : std::ferror(m_file); }

bool CDibIOFile::PutC(BYTE c) { return m_file != nullptr && std::fputc(c, m_file) == c; }

std::int32_t CDibIOFile::GetC() { return m_file == nullptr ? -1 : std::fgetc(m_file); }

char* CDibIOFile::GetS(char* buffer, std::int32_t n) {
  if (m_file == nullptr || buffer == nullptr) return nullptr;
  return std::fgets(buffer, n, m_file);
}

// The format may hold at most one storing conversion, because a single output pointer is passed
// on.
std::int32_t CDibIOFile::Scanf(const char* format, void* output) {
  if (m_file == nullptr || format == nullptr) return -1;
  return std::fscanf(m_file, format, output);
}

// ---- CDibMemFile ----

CDibMemFile::CDibMemFile(BYTE* buffer, DWORD size)
    : m_buffer(buffer),
      // The stream tells sizes as 32-bit signed values: it shows at most the first 2^31 - 1 bytes.
      m_size(static_cast<std::int32_t>(size > INT32_MAX ? INT32_MAX : size)),
      m_freeBuffer(buffer == nullptr),
      m_position(0),
      m_capacity(m_size) {
  if (m_buffer == nullptr) m_size = m_capacity = 0;
}

CDibMemFile::CDibMemFile(const CDibMemFile& other)
    : m_buffer(other.m_buffer),
      m_size(other.m_size),
      m_freeBuffer(false),
      m_position(other.m_position),
      m_capacity(other.m_capacity) {}

CDibMemFile& CDibMemFile::operator=(const CDibMemFile& other) {
  // Without this test, self-assignment would free the block and then copy the emptied fields.
  if (this != &other) {
    Close();
    m_buffer = other.m_buffer;
    m_size = other.m_size;
    m_freeBuffer = false;
    m_position = other.m_position;
    m_capacity = other.m_capacity;
  }
  return *this;
}

CDibMemFile::~CDibMemFile() { Close(); }

bool CDibMemFile::Close() {
  if (m_buffer != nullptr && m_freeBuffer) std::free(m_buffer);
  m_buffer = nullptr;
  m_size = 0;
  m_capacity = 0;
  m_position = 0;
  return true;
}

// Copies what is left when less than the request remains, but counts whole elements only. With 10
// bytes left, 3 elements of 4 bytes copy all 10, move the position by 10 and return 2. The test
// for zero wanted bytes also keeps the final division from dividing by zero.
DWORD CDibMemFile::Read(void* buffer, DWORD size, DWORD count) {
  const std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
  if (buffer == nullptr || m_buffer == nullptr || m_position >= m_size || wanted == 0) return 0;
  const std::uint64_t left = static_cast<std::uint64_t>(m_size - m_position);
  const std::uint64_t n = wanted < left ? wanted : left;
  std::memcpy(buffer, m_buffer + m_position, static_cast<size_t>(n));
  m_position += static_cast<std::int32_t>(n);
  return static_cast<DWORD>(n / size);
}

// Returns at once only if the block is both owned and large enough. A borrowed buffer is replaced
// even when it has room, keeping at least its old capacity so that its whole content fits.
bool CDibMemFile::Alloc(std::int64_t needed) {
  const bool owned = m_buffer != nullptr && m_freeBuffer;
  if (needed <= m_capacity && owned) return true;
  std::int64_t capacity = needed;
  // Growth goes to the next multiple of 65536 strictly above the need, so that small writes don't
  // reallocate each time: 70000 gives 131072, and 65536 also gives 131072. A growth to 2147418112
  // bytes or more rounds past the 32-bit limit and fails.
  if (needed > m_capacity)
    capacity = (needed / 65536) * 65536 + 65536;
  else if (capacity < m_capacity)
    capacity = m_capacity;
  if (capacity > INT32_MAX) return false;
  BYTE* block = nullptr;
  if (owned) {
    block = static_cast<BYTE*>(std::realloc(m_buffer, static_cast<size_t>(capacity)));
    if (block == nullptr) return false;  // the old block stays as it was
  } else {
    // Never write into a caller's buffer: the stream copies it into a block of its own.
    block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(capacity)));
    if (block == nullptr) return false;
    if (m_buffer != nullptr && m_size > 0) std::memcpy(block, m_buffer, static_cast<size_t>(m_size));
  }
  m_buffer = block;
  m_capacity = static_cast<std::int32_t>(capacity);
  m_freeBuffer = true;
  return true;
}

// Writes everything or nothing: the limit and the room are settled before a byte is copied or the
// position moves.
DWORD CDibMemFile::Write(const void* buffer, DWORD size, DWORD count) {
  const std::uint64_t n = static_cast<std::uint64_t>(size) * count;
  if (m_buffer == nullptr || buffer == nullptr || n == 0) return 0;
  const std::uint64_t end = static_cast<std::uint64_t>(m_position) + n;
  if (end > INT32_MAX) return 0;
  if (!Alloc(static_cast<std::int64_t>(end))) return 0;
  std::memcpy(m_buffer + m_position, buffer, static_cast<size_t>(n));
  m_position = static_cast<std::int32_t>(end);
  // Overwriting inside the content leaves the size alone: 4 bytes at position 10 of 100 keep it at
  // 100.
  if (m_position > m_size) m_size = m_position;
  return count;
}

bool CDibMemFile::Seek(std::int32_t offset, std::int32_t origin) {
  if (m_buffer == nullptr) return false;
  std::int64_t position = 0;
  switch (origin) {
    case 0:
      position = offset;
      break;
    case 1:
      position = static_cast<std::int64_t>(m_position) + offset;
      break;
    case 2:
      position = static_cast<std::int64_t>(m_size) + offset;
      break;
    default:
      return false;
  }
  // A target before the start becomes 0 instead of failing: offset -150 from the end of 100 bytes
  // lands on 0. A target past the end is accepted; reads there return nothing and Error gives 1.
  if (position < 0) position = 0;
  if (position > INT32_MAX) return false;  // a position the stream could not tell
  m_position = static_cast<std::int32_t>(position);
  return true;
}

std::int32_t CDibMemFile::Tell() { return m_buffer == nullptr ? -1 : m_position; }

std::int32_t CDibMemFile::Size() { return m_buffer == nullptr ? -1 : m_size; }

bool CDibMemFile::Flush() { return m_buffer != nullptr; }

bool CDibMemFile::Eof() { return m_buffer == nullptr || m_position >= m_size; }

std::int32_t CDibMemFile::Error() {
  if (m_buffer == nullptr) return -1;
  return m_position > m_size ? 1 : 0;
}

bool CDibMemFile::PutC(BYTE c) {
  if (m_buffer == nullptr) return false;
  if (m_position == INT32_MAX) return false;
  if (!Alloc(static_cast<std::int64_t>(m_position) + 1)) return false;
  m_buffer[m_position++] = c;
  if (m_position > m_size) m_size = m_position;
  return true;
}

std::int32_t CDibMemFile::GetC() {
  // Also covers a closed stream and a position past the end, so the index below stays inside the
  // content.
  if (Eof()) return -1;
  return m_buffer[m_position++];
}

char* CDibMemFile::GetS(char* buffer, std::int32_t n) {
  if (buffer == nullptr) return nullptr;
  if (n < 2) {
    if (n == 1) buffer[0] = 0;
    return buffer;
  }
  std::int32_t stored = 0;
  // Leaves one place for the terminator: n of 5 stores at most 4 characters, a newline included.
  while (stored < n - 1) {
    const std::int32_t c = GetC();
    if (c < 0) return nullptr;
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = 0;
  return buffer;
}

std::int32_t CDibMemFile::Scanf(const char*, void*) { return 0; }
