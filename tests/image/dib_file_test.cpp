/*
 * Tests two byte streams behind the same calls, CDibMemFile over a memory block and CDibIOFile
 * over a C FILE. Most cases make a stream, run a few calls and check both the answer and the
 * position left behind, since each call starts where the last one stopped. Ownership is the other
 * theme: a caller's buffer is neither changed nor adopted by a write, and a caller's FILE outlives
 * the stream. The cases without a buffer or file pin the failure answers, which differ between the
 * two classes.
 */
#include "image/dib_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Offset n holds the digit n, so a byte read back tells its own position.
BYTE kTen[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(DibMemFileTest, ReadsWholeElementsAndStopsAtTheEnd) {
  CDibMemFile file(kTen, 10);
  BYTE out[16] = {};
  EXPECT_EQ(file.Read(out, 4, 3), 2u);  // all 10 bytes copied, two whole elements
  EXPECT_EQ(std::memcmp(out, kTen, 10), 0);
  // The position counts bytes, not whole elements: 4 + 4 + 2 = 10, though Read answered 10 / 4 =
  // 2.
  EXPECT_EQ(file.Tell(), 10);
  EXPECT_EQ(file.Read(out, 1, 1), 0u);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.GetC(), -1);
}

TEST(DibMemFileTest, RefusesEmptyAndNullReads) {
  CDibMemFile file(kTen, 10);
  BYTE out[4];
  EXPECT_EQ(file.Read(nullptr, 1, 4), 0u);
  EXPECT_EQ(file.Read(out, 0, 4), 0u);
  EXPECT_EQ(file.Read(out, 4, 0), 0u);
  EXPECT_EQ(file.Tell(), 0);
}

TEST(DibMemFileTest, ReadSizesAreComputedIn64Bits) {
  CDibMemFile file(kTen, 10);
  BYTE out[16] = {};
  // 65537 x 65535 wraps to 65535 in 32 bits; the stream must see a huge request and give 10 bytes.
  EXPECT_EQ(file.Read(out, 65537, 65535), 0u);
  EXPECT_EQ(file.Tell(), 10);
  // 65536 x 65536 wraps to 0 in 32 bits.
  CDibMemFile again(kTen, 10);
  // The answer is 10 / 65536 = 0 elements although 10 bytes were consumed, so a 0 from Read does
  // not mean that the position stayed put.
  EXPECT_EQ(again.Read(out, 65536, 65536), 0u);
  EXPECT_EQ(again.Tell(), 10);
}

TEST(DibMemFileTest, SeekRules) {
  CDibMemFile file(kTen, 10);
  // A target before the start is clamped to 0 and still counts as success.
  EXPECT_TRUE(file.Seek(-5, 0));
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_TRUE(file.Seek(3, 1));
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_TRUE(file.Seek(-2, 2));
  EXPECT_EQ(file.Tell(), 8);
  // Origins are 0 for start, 1 for current and 2 for end; another value is refused and the
  // position stays.
  EXPECT_FALSE(file.Seek(0, 3));
  EXPECT_EQ(file.Tell(), 8);

  EXPECT_TRUE(file.Seek(5, 2));  // past the end: kept
  EXPECT_EQ(file.Tell(), 15);
  EXPECT_EQ(file.Error(), 1);
  BYTE out[4];
  EXPECT_EQ(file.Read(out, 1, 1), 0u);
  EXPECT_TRUE(file.Eof());

  // A position that would pass 2^31 - 1 is refused instead of wrapping to a negative one.
  EXPECT_FALSE(file.Seek(INT_MAX, 1));
  EXPECT_EQ(file.Tell(), 15);
}

TEST(DibMemFileTest, WithoutBuffer) {
  CDibMemFile file;
  BYTE b[2];
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_EQ(file.Error(), -1);
  EXPECT_TRUE(file.Eof());
  EXPECT_FALSE(file.Flush());
  EXPECT_FALSE(file.Seek(0, 0));
  EXPECT_EQ(file.Read(b, 1, 1), 0u);
  EXPECT_EQ(file.Write(b, 1, 1), 0u);
  EXPECT_FALSE(file.PutC(1));
  EXPECT_EQ(file.GetC(), -1);
  EXPECT_TRUE(file.Close());
}

TEST(DibMemFileTest, GetSStopsAfterNewlineAndAtTheEnd) {
  BYTE data[] = {'a', 'b', '\n', 'c', 'd'};
  CDibMemFile file(data, 5);
  char line[10];
  ASSERT_EQ(file.GetS(line, 10), line);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(file.GetS(line, 10), nullptr);  // c and d stored, then the end
  EXPECT_EQ(file.Tell(), 5);

  CDibMemFile shortRead(data, 5);
  // Room for 2 leaves one character plus the terminating 0, so only the a is consumed and the
  // position becomes 1.
  ASSERT_EQ(shortRead.GetS(line, 2), line);  // n - 1 characters
  EXPECT_STREQ(line, "a");
  line[0] = 'x';
  EXPECT_EQ(shortRead.GetS(line, 1), line);  // only the terminating 0
  EXPECT_EQ(line[0], 0);
  EXPECT_EQ(shortRead.Tell(), 1);
  EXPECT_EQ(shortRead.Scanf("%d", line), 0);
}

TEST(DibMemFileTest, GrowthSteps) {
  struct Case {
    DWORD writeSize;
    std::int32_t capacity;
  } cases[] = {{11, 65536}, {65535, 65536}, {65536, 131072}, {65537, 131072}};
  // These capacities fit (size / 65536 + 1) * 65536: 65535 gives one step, but exactly 65536
  // already gives two, so a full block still has spare room.
  for (const Case& c : cases) {
    BYTE data[10] = {};
    CDibMemFile file(data, 10);
    std::string payload(c.writeSize, 'x');
    EXPECT_EQ(file.Write(payload.data(), 1, c.writeSize), 1u * c.writeSize) << c.writeSize;
    EXPECT_EQ(file.Capacity(), c.capacity) << c.writeSize;
    EXPECT_EQ(file.Size(), static_cast<std::int32_t>(c.writeSize));
    EXPECT_TRUE(file.OwnsBuffer());
  }
}

TEST(DibMemFileTest, WriteNeverTouchesTheCallersBuffer) {
  BYTE data[10];
  std::memcpy(data, kTen, 10);
  CDibMemFile file(data, 10);
  // Even a write that fits inside the 10 bytes moves the stream to its own block, with the
  // untouched bytes carried over.
  ASSERT_TRUE(file.Seek(2, 0));
  EXPECT_EQ(file.Write("AB", 1, 2), 2u);
  EXPECT_EQ(std::memcmp(data, kTen, 10), 0);  // the caller's bytes are as they were
  EXPECT_NE(file.Buffer(), data);
  EXPECT_EQ(std::memcmp(file.Buffer(), "01AB456789", 10), 0);
  EXPECT_EQ(file.Size(), 10);
  // The two bytes written at offset 2 left the position at 4, so Z replaces the digit 4.
  EXPECT_TRUE(file.PutC('Z'));
  EXPECT_EQ(file.Buffer()[4], 'Z');

  CDibMemFile appending(data, 10);
  ASSERT_TRUE(appending.Seek(0, 2));
  EXPECT_TRUE(appending.PutC('!'));
  EXPECT_EQ(appending.Size(), 11);
  EXPECT_EQ(appending.Capacity(), 65536);
  EXPECT_EQ(std::memcmp(data, kTen, 10), 0);
}

TEST(DibMemFileTest, CopiesShareTheBytesAndFreeThemOnce) {
  BYTE data[10] = {};
  // Made with new so that the original can be destroyed at a chosen point, after the copy sharing
  // its block has gone.
  CDibMemFile* file = new CDibMemFile(data, 10);
  ASSERT_EQ(file->Write("x", 1, 1), 1u);  // now owns a grown block
  {
    CDibMemFile copy(*file);
    EXPECT_EQ(copy.Buffer(), file->Buffer());
  }
  EXPECT_EQ(file->Buffer()[0], 'x');  // still alive after the copy went
  delete file;
}

TEST(DibIOFileTest, CallersFileStaysOpenOwnFileIsClosed) {
  testsupport::TempDir dir;
  dir.Write("data.bin", "hello\nworld");
  std::FILE* raw = std::fopen(dir.File("data.bin").c_str(), "rb");
  ASSERT_NE(raw, nullptr);
  {
    CDibIOFile file(raw);
    EXPECT_EQ(file.Size(), 11);
    // Measuring the size must not move the position, or the GetS below would start elsewhere.
    EXPECT_EQ(file.Tell(), 0);
    char line[16];
    ASSERT_NE(file.GetS(line, 16), nullptr);
    EXPECT_STREQ(line, "hello\n");
    EXPECT_EQ(file.GetC(), 'w');
    EXPECT_FALSE(file.Open(dir.File("data.bin").c_str(), "rb"));  // a file is attached
  }
  EXPECT_EQ(std::fseek(raw, 0, SEEK_SET), 0);  // still open and usable
  EXPECT_EQ(std::fgetc(raw), 'h');
  std::fclose(raw);

  CDibIOFile own;
  ASSERT_TRUE(own.Open(dir.File("data.bin").c_str(), "rb"));
  BYTE buffer[5];
  EXPECT_EQ(own.Read(buffer, 1, 5), 5u);
  // One before the end of 11 bytes is offset 10, the final d; the next GetC then runs into the
  // end.
  EXPECT_TRUE(own.Seek(-1, 2));
  EXPECT_EQ(own.GetC(), 'd');
  EXPECT_EQ(own.GetC(), -1);
  EXPECT_TRUE(own.Eof());
  EXPECT_TRUE(own.Close());
  // The stream was closed just above, so this failure comes from the missing file and not from one
  // still attached.
  EXPECT_FALSE(own.Open(dir.File("missing.bin").c_str(), "rb"));
}

TEST(DibIOFileTest, WithoutFile) {
  CDibIOFile file;
  BYTE b[2];
  EXPECT_EQ(file.Tell(), 0);  // unlike the memory stream's -1
  EXPECT_EQ(file.Size(), -1);
  EXPECT_EQ(file.Read(b, 1, 1), 0u);
  EXPECT_EQ(file.Write(b, 1, 1), 0u);
  EXPECT_FALSE(file.Seek(0, 0));
  EXPECT_FALSE(file.Flush());
  EXPECT_FALSE(file.PutC(1));
  EXPECT_EQ(file.GetC(), -1);
  EXPECT_EQ(file.Error(), -1);
  EXPECT_EQ(file.Scanf("%d", b), -1);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.GetS(reinterpret_cast<char*>(b), 2), nullptr);
  EXPECT_TRUE(file.Close());
}

}  // namespace
