/*
 * Checks how file names are resolved, split, read, written and listed, and how the program folder
 * they are relative to can be replaced. Most tests first make a temporary program folder, which
 * relative names then resolve against, so the real one is not touched. Expected paths are built
 * with the folder's own File(), and names spelled in another case or with backslashes must come
 * out in the spelling found on disk.
 */
#include "platform/base/path.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace platform;

TEST(Path, ResolvesAgainstTheProgramFolderWithoutCase) {
  testsupport::TempProgramDir dir;
  dir.Write("Share/Image/Face/Smile.BMP", "x");
  EXPECT_EQ(ResolvePath("share\\image\\face\\smile.bmp"), dir.File("Share/Image/Face/Smile.BMP"));
  // A full path is matched without case too, not just one relative to the program folder.
  EXPECT_EQ(ResolvePath(dir.File("SHARE/image/FACE/smile.bmp")), dir.File("Share/Image/Face/Smile.BMP"));
  // A new file in an existing folder keeps its own name under the folder's real name.
  EXPECT_EQ(ResolvePath("share/IMAGE/new.txt"), dir.File("Share/Image/new.txt"));
  EXPECT_TRUE(IsFile("Share/image/face/smile.bmp"));
  EXPECT_TRUE(IsDirectory("SHARE"));
  EXPECT_FALSE(IsFile("Share"));
  EXPECT_FALSE(PathExists("nothing/here"));
  // A folder keeps its trailing '/', whether it exists or not.
  for (const auto& [path, resolved] : std::vector<std::pair<const char*, std::string>>{
           {"nothing/here/", dir.File("nothing/here/")},
           {"nothing\\here\\", dir.File("nothing/here/")},
           {"share/new/", dir.File("Share/new/")},
           {"share/image/", dir.File("Share/Image/")},
           {"SHARE/", dir.File("Share/")},
           {"nothing/here", dir.File("nothing/here")},
       }) {
    EXPECT_EQ(ResolvePath(path), resolved) << path;
  }
}

TEST(Path, SplitParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  // The extension starts at the last dot after the last separator: "c.tar.gz" gives "c.tar" and
  // ".gz", while the dot in "dir.d/file" belongs to the folder. A name that starts with its one
  // dot, such as ".hidden", is all extension. Joining dir, name and ext gives the path back,
  // separators unchanged.
  for (const Case& c : std::vector<Case>{{"a/b/c.txt", "a/b/", "c", ".txt"},
                                         {"a\\b\\c.tar.gz", "a\\b\\", "c.tar", ".gz"},
                                         {"file", "", "file", ""},
                                         {"dir.d/file", "dir.d/", "file", ""},
                                         {".hidden", "", "", ".hidden"},
                                         {"", "", "", ""}}) {
    const PathParts p = SplitPathParts(c.path);
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
  EXPECT_EQ(ToSlashes("a\\b/c"), "a/b/c");
}

TEST(Path, FilesListWriteAndAppend) {
  testsupport::TempProgramDir dir;
  EXPECT_FALSE(ReadFileBytes("missing.bin").has_value());
  // The length is given because the bytes start with a NUL; without it the string would be built
  // empty and the test would prove nothing about binary data.
  ASSERT_TRUE(WriteFileAtomic("b.bin", std::string("\0\1\2", 3)));
  EXPECT_EQ(*ReadFileBytes("b.bin"), std::string("\0\1\2", 3));
  // A cap reads the start only: below, at and above the file's size, and past one read's buffer.
  EXPECT_EQ(*ReadFileBytes("b.bin", 2), std::string("\0\1", 2));
  EXPECT_EQ(*ReadFileBytes("b.bin", 3), std::string("\0\1\2", 3));
  EXPECT_EQ(*ReadFileBytes("b.bin", 4), std::string("\0\1\2", 3));
  EXPECT_EQ(*ReadFileBytes("b.bin", 0), "");
  const std::string big(200000, 'z');
  ASSERT_TRUE(WriteFileAtomic("big.bin", big));
  EXPECT_EQ(ReadFileBytes("big.bin", 70000)->size(), 70000u);
  EXPECT_EQ(*ReadFileBytes("big.bin"), big);
  EXPECT_TRUE(RemoveFile("big.bin"));
  ASSERT_TRUE(AppendToFile("a.log", "one\n"));
  ASSERT_TRUE(AppendToFile("a.log", "two\n"));
  EXPECT_EQ(dir.Read("a.log"), "one\ntwo\n");
  // The comparison minds order: a.log comes first although b.bin was written before it, and
  // big.bin is gone.
  EXPECT_EQ(ListDirectory(dir.Path()), (std::vector<std::string>{"a.log", "b.bin"}));
  EXPECT_TRUE(RemoveFile("a.log"));
  EXPECT_FALSE(RemoveFile("a.log"));
  EXPECT_FALSE(WriteFileAtomic("no/such/dir/x", "x"));
}

// A write that fails after its temporary file was made (here: the target is a folder) takes the
// temporary file away again.
TEST(Path, AFailedAtomicWriteLeavesNoTemporaryFile) {
  testsupport::TempProgramDir dir;
  dir.Write("target/inside.txt", "x");
  EXPECT_FALSE(WriteFileAtomic("target", "new bytes"));
  EXPECT_EQ(ListDirectory(dir.Path()), (std::vector<std::string>{"target"}));
  // The folder in the way keeps its content; the failed write must not have replaced it.
  EXPECT_EQ(ListDirectory("target"), (std::vector<std::string>{"inside.txt"}));
}

TEST(Path, ProgramFolderOverridesNestAndRestore) {
  const std::string real = ProgramDir();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.back(), '/');
  {
    // The outer folder is given without a final '/' and gains one, the inner one has it already
    // and gets no second. Each override ends with its block, so the inner must give back the
    // outer's folder, not the real one.
    ScopedProgramDir outer("/tmp/outer");
    EXPECT_EQ(ProgramDir(), "/tmp/outer/");
    {
      ScopedProgramDir inner("/tmp/inner/");
      EXPECT_EQ(ProgramDir(), "/tmp/inner/");
    }
    EXPECT_EQ(ProgramDir(), "/tmp/outer/");
  }
  EXPECT_EQ(ProgramDir(), real);
}
