// DOS file services: path translation, case-blind lookup, text mode.
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include <string>

#include "platform/settings.h"
#include "sim/station_machine.h"
#include "tests/station_fixture.h"

namespace platform {
namespace {

// Checks file access by DOS-style names against real files in a scratch directory. Results are
// read back through the host's own file system under exact-case names, so a wrong spelling or a
// stray file shows up. The first fixture's tests cover finding, comparing, opening and replacing
// files. The second fixture's tests build a machine from "disk.fail" rules before they open files,
// then count operations up to the one that must fail.
class DosFileTest : public qx_test::StationTest {};

// Reads until getc gives a negative value, which in text mode comes at Ctrl-Z as well as at the
// real end. Keeping c an int leaves room for that end mark beside the character values.
std::string read_all(DosFile& f) {
  std::string s;
  for (int c; (c = f.getc()) >= 0;) s += static_cast<char>(c);
  return s;
}

TEST_F(DosFileTest, BackslashPathsFindExistingNamesWhateverTheirCase) {
  write_file("Images/Auroral/CAM0/a1.000", "x");
  std::string dos = scratch() + "IMAGES\\auroral\\cam0\\A1.000";
  // Each component takes the spelling found on disk: IMAGES becomes Images, cam0 becomes CAM0,
  // A1.000 becomes a1.000.
  EXPECT_EQ(dos_host_path(dos), scratch() + "Images/Auroral/CAM0/a1.000");
  // Steps and doubled separators are kept as steps; a name after them is found too.
  EXPECT_EQ(dos_host_path(scratch() + "images\\.\\auroral\\..\\\\Auroral\\CAM0\\A1.000"),
            scratch() + "Images/./Auroral/../Auroral/CAM0/a1.000");
  // NEW does not exist, so it keeps its given spelling, while the directory before it is still
  // corrected from cam0 to CAM0.
  EXPECT_EQ(dos_host_path(scratch() + "Images/Auroral/cam0/NEW"),
            scratch() + "Images/Auroral/CAM0/NEW");
  auto f = DosFile::open(dos, FileMode::kRead, false);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(dos_exists(dos));
  EXPECT_TRUE(dos_exists(scratch() + "IMAGES\\AURORAL\\.."));
  EXPECT_FALSE(dos_exists(scratch() + "IMAGES\\nothing"));
  // A missing directory is not cancelled by the ".." after it, so this is false although Images
  // exists. Comparing names follows another rule: dos_same_file lets steps inside a missing part
  // cancel out.
  EXPECT_FALSE(dos_exists(scratch() + "nodir\\..\\Images"));
  // A new name is created as given, inside the existing directories.
  auto g = DosFile::open(scratch() + "IMAGES\\New.TXT", FileMode::kCreate, false);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->host_path(), scratch() + "Images/New.TXT");
  // Creating a file does not create the directories on its way.
  EXPECT_EQ(DosFile::open(scratch() + "nodir\\x", FileMode::kCreate, false), nullptr);
}

TEST_F(DosFileTest, OneFileIsKnownWhateverItsSpelling) {
  write_file("Logs/Night.Log", "x");
  std::filesystem::create_symlink(scratch() + "Logs/Night.Log", scratch() + "Logs/link.log");
  const std::string logs = scratch() + "Logs\\";
  // The same directory as seen from the working directory. The slash is added because relative()
  // gives the path without one.
  const std::string relative = std::filesystem::relative(scratch()).string() + "/";
  struct Case {
    std::string other;
    bool same;
  } cases[] = {
      {logs + "night.log", true},           {logs + "NIGHT.LOG", true},
      {scratch() + "logs/night.log", true}, {logs + ".\\x\\..\\Night.Log", true},
      {relative + "logs\\night.log", true}, {logs + "link.log", true},
      {logs + "other.log", false},          {scratch() + "night.log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    // Asked in both orders, since the answer must not depend on which name comes first.
    EXPECT_EQ(dos_same_file(logs + "Night.Log", c.other), c.same);
    EXPECT_EQ(dos_same_file(c.other, logs + "Night.Log"), c.same);
  }
  // Names of files still to be made.
  std::filesystem::create_directory_symlink(scratch() + "Logs", scratch() + "shortcut");
  // None of these files exists yet, so there is no file to identify. The names must match by their
  // directory, reached directly, through the link or by a relative path, and then by the last name
  // with case ignored.
  for (const std::string& other : {logs + "NEW.LOG", scratch() + "LOGS/./new.log",
                                   scratch() + "shortcut\\NEW.log", relative + "logs\\new.log"}) {
    EXPECT_TRUE(dos_same_file(logs + "New.Log", other)) << other;
    EXPECT_TRUE(dos_same_file(other, logs + "New.Log")) << other;
  }
  EXPECT_FALSE(dos_same_file(logs + "New.Log", logs + "New2.Log"));
  // One name exists and the other does not, tried in both orders.
  EXPECT_FALSE(dos_same_file(logs + "New.Log", logs + "link.log"));
  EXPECT_FALSE(dos_same_file(logs + "link.log", logs + "New.Log"));
  EXPECT_FALSE(dos_same_file(logs + "New.Log", scratch() + "New.Log"));
}

TEST_F(DosFileTest, NamesUnderMissingDirectoriesAreKnownWhateverTheirSpelling) {
  write_file("Logs/Night.Log", "x");
  std::filesystem::create_directory_symlink(scratch() + "Logs", scratch() + "shortcut");
  std::filesystem::create_symlink(scratch() + "Logs/Night.Log", scratch() + "Logs/link.log");
  // A link whose target is itself can be created, but following it fails. Names below it can then
  // only be compared as text.
  std::filesystem::create_symlink(scratch() + "Logs/loop", scratch() + "Logs/loop");
  const std::string logs = scratch() + "Logs\\";
  const std::string relative = std::filesystem::relative(scratch()).string() + "/";
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {logs + "nodir\\x.log", scratch() + "LOGS/NODIR/X.LOG", true},
      {logs + "nodir\\deeper\\x.log", scratch() + "shortcut\\NoDir\\Deeper\\x.log", true},
      {logs + "nodir\\x.log", relative + "logs\\nodir\\x.log", true},
      {logs + "nodir\\x.log", logs + "nodir\\y.log", false},
      {logs + "nodir\\x.log", logs + "other\\x.log", false},
      {logs + "nodir\\x.log", logs + "nodir\\deeper\\x.log", false},
      {logs + "nodir\\x.log", scratch() + "nodir\\x.log", false},
      // A file taken for a directory.
      {logs + "Night.Log\\a\\b", logs + "link.log\\A\\B", true},
      {logs + "Night.Log\\a\\b", logs + "Night.Log\\a", false},
      // A name under a link that leads to itself.
      {logs + "loop\\x.log", logs + "loop\\x.log", true},
      {logs + "loop\\x.log", logs + "loop\\y.log", false},
      // Steps inside the missing part.
      {logs + "nodir\\.\\x.log", logs + "NODIR\\x.log", true},
      {logs + "nodir\\sub\\..\\x.log", logs + "nodir\\x.log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(dos_same_file(c.a, c.b), c.same);
    EXPECT_EQ(dos_same_file(c.b, c.a), c.same);
  }
}

TEST_F(DosFileTest, TextModeReadsCrLfAsLfAndStopsAtCtrlZ) {
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "a"
  // and "f" of "after" would become part of \x1a.
  write_file("t",
             "a\r\nb\rc\r\n\x1a"
             "after");
  auto text = DosFile::open(scratch() + "t", FileMode::kRead, true);
  // Only the pair CR LF turns into LF. The lone CR between b and c stays, and neither the Ctrl-Z
  // nor what follows it is returned.
  EXPECT_EQ(read_all(*text), "a\nb\rc\n");
  auto binary = DosFile::open(scratch() + "t", FileMode::kRead, false);
  EXPECT_EQ(read_all(*binary), std::string("a\r\nb\rc\r\n\x1a"
                                           "after"));
}

TEST_F(DosFileTest, ReadWriteAppendAndSeek) {
  // Nothing has made "d" before this, so opening for read and write must create a missing file.
  auto rw = DosFile::open(scratch() + "d", FileMode::kReadWrite, false);
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->write("hello"), 5u);
  // Back at the start, "J" overwrites the "h" of "hello" instead of being inserted, so the size
  // stays 5.
  EXPECT_TRUE(rw->seek(0));
  EXPECT_EQ(rw->write("J"), 1u);
  EXPECT_TRUE(rw->commit());
  EXPECT_EQ(rw->size(), 5);
  auto app = DosFile::open(scratch() + "d", FileMode::kAppend, true);
  // The count is 2 and the file ends in a bare LF: writing in text mode adds no CR.
  EXPECT_EQ(app->write("!\n"), 2u);
  EXPECT_EQ(qx_test::read_file(scratch() + "d"), "Jello!\n");
  EXPECT_TRUE(dos_remove(scratch() + "D"));
  EXPECT_FALSE(dos_exists(scratch() + "d"));
}

// Also without the flush to disk (a virtual clock's disk.flush = 0): the same steps in
// the same order.
TEST_F(DosFileTest, AReplacementTakesTheNamesPlaceOnlyWhenCommitted) {
  for (bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushed" : "not flushed");
    machine().flush_to_disk = flush;
    // Restores the old content for each round, as the round before ended with "new record" in
    // place.
    write_file("QX_DATA.DAT", "old record");
    {
      // The lower-case spelling must lead to the existing upper-case file, or the replacement
      // would aim at a second name.
      auto dropped = DosFile::open(scratch() + "qx_data.dat", FileMode::kReplace, false);
      ASSERT_NE(dropped, nullptr);
      EXPECT_EQ(dropped->write("half"), 4u);
      EXPECT_EQ(qx_test::read_file(scratch() + "QX_DATA.DAT"), "old record");
    }  // never committed
    EXPECT_EQ(qx_test::read_file(scratch() + "QX_DATA.DAT"), "old record");
    auto kept = DosFile::open(scratch() + "QX_DATA.DAT", FileMode::kReplace, false);
    EXPECT_EQ(kept->write("new record"), 10u);
    EXPECT_TRUE(kept->commit());
    EXPECT_EQ(qx_test::read_file(scratch() + "QX_DATA.DAT"), "new record");
    // Closed first, so that the count below sees what remains once no handle is left. An entry
    // besides QX_DATA.DAT, such as one left by the dropped replacement, would make it more than 1.
    kept.reset();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(DosFileTest, ADirectoryIsNoFileInAnyMode) {
  write_file("Logs/x", "");
  for (FileMode mode :
       {FileMode::kRead, FileMode::kCreate, FileMode::kAppend, FileMode::kReadWrite}) {
    // Cleared for each mode, so an EISDIR left by the mode before cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(DosFile::open(scratch() + "LOGS", mode, true), nullptr) << int(mode);
    EXPECT_EQ(errno, EISDIR) << int(mode);
  }
  EXPECT_EQ(qx_test::read_file(scratch() + "Logs/x"), "");
}

TEST_F(DosFileTest, TruncateCutsTheFile) {
  auto f = DosFile::open(scratch() + "t", FileMode::kAppend, false);
  EXPECT_EQ(f->write("abcdef"), 6u);
  EXPECT_TRUE(f->truncate(2));
  EXPECT_EQ(f->write("Z"), 1u);  // appending goes on at the new end
  EXPECT_EQ(qx_test::read_file(scratch() + "t"), "abZ");
}

TEST_F(DosFileTest, CreateNewNeverTouchesAnExistingFile) {
  write_file("Keep.000", "old");
  // The refusal must ignore case: on a host that tells case apart, KEEP.000 by itself would count
  // as a new name.
  EXPECT_EQ(DosFile::open(scratch() + "KEEP.000", FileMode::kCreateNew, false), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(qx_test::read_file(scratch() + "Keep.000"), "old");
  auto fresh = DosFile::open(scratch() + "NEW.000", FileMode::kCreateNew, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->write("new"), 3u);
  EXPECT_EQ(qx_test::read_file(scratch() + "NEW.000"), "new");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

class FileFaultTest : public qx_test::StationTest {};

TEST_F(FileFaultTest, NthWriteFailsOnceOrFromThenOn) {
  // The patterns ignore case, so *.log covers QX_CMND.LOG. An "eio" rule fails only its 2nd write,
  // while "enospc" fails the 3rd and all later ones.
  build_machine("disk.fail.log = *.log 2 eio\ndisk.fail.img = A*.0?? 3 enospc\n");
  auto log = DosFile::open(scratch() + "QX_CMND.LOG", FileMode::kAppend, true);
  EXPECT_EQ(log->write("one\n"), 4u);
  EXPECT_EQ(log->write("two\n"), 0u);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(log->write("three\n"), 6u);
  auto image = DosFile::open(scratch() + "A1502030.000", FileMode::kCreate, false);
  EXPECT_EQ(image->write("ab"), 2u);
  EXPECT_EQ(image->write("cd"), 2u);
  EXPECT_EQ(image->write("ef"), 0u);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(image->write("gh"), 0u);  // the disk stays full
  // This name matches neither pattern, so its writes succeed while the image's disk counts as
  // full.
  auto other = DosFile::open(scratch() + "QX_DATA.DAT", FileMode::kCreate, false);
  EXPECT_EQ(other->write("ok"), 2u);
  EXPECT_EQ(qx_test::read_file(scratch() + "QX_CMND.LOG"), "one\nthree\n");
}

TEST_F(FileFaultTest, APartialWritePutsOutHalfAndTheDiskStaysFull) {
  build_machine("disk.fail.t = *.LOG 2 partial\n");
  auto log = DosFile::open(scratch() + "T.LOG", FileMode::kAppend, false);
  EXPECT_EQ(log->write("abcd"), 4u);
  // This is the 2nd write: of its 6 bytes 6 / 2 = 3 go out, "efg". A short count with errno set is
  // how the caller learns of it.
  EXPECT_EQ(log->write("efghij"), 3u);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(log->write("k"), 0u);
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG"), "abcdefg");
}

TEST_F(FileFaultTest, OpenCommitAndRenameFailAtTheirNthCall) {
  build_machine(
      "disk.fail.a = A.* 2 eio open\ndisk.fail.b = B.* 1 eio commit\n"
      "disk.fail.c = C.* 1 enospc rename\n");
  // Opens are counted for the pattern, not for each file: A.1 is the first and A.2 the second,
  // which fails. A.3 is the third and succeeds, as "eio" strikes once.
  EXPECT_NE(DosFile::open(scratch() + "A.1", FileMode::kCreate, false), nullptr);
  EXPECT_EQ(DosFile::open(scratch() + "A.2", FileMode::kCreate, false), nullptr);
  EXPECT_EQ(errno, EIO);
  EXPECT_NE(DosFile::open(scratch() + "A.3", FileMode::kCreate, false), nullptr);
  auto b = DosFile::open(scratch() + "B.1", FileMode::kCreate, false);
  EXPECT_FALSE(b->commit());
  EXPECT_TRUE(b->commit());
  // A replacement whose rename fails leaves the old file, and no new one beside it.
  write_file("C.1", "old");
  {
    auto c = DosFile::open(scratch() + "C.1", FileMode::kReplace, false);
    EXPECT_EQ(c->write("new"), 3u);
    // The rename is part of commit, so its failure comes back here, after the write itself has
    // succeeded.
    EXPECT_FALSE(c->commit());
    EXPECT_EQ(errno, ENOSPC);
  }
  EXPECT_EQ(qx_test::read_file(scratch() + "C.1"), "old");
  // Four entries also prove that the failed open left no A.2 behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch()),
                          std::filesystem::directory_iterator()),
            4);  // A.1, A.3, B.1 and C.1
}

TEST_F(FileFaultTest, MalformedRulesAreRejected) {
  // In turn: no count or kind, a count of 0 where counting starts at 1, an unknown kind, an
  // unknown operation, a word too many, and "partial" for something other than a write.
  for (const char* rule : {"*.log", "*.log 0 eio", "*.log 2 full", "*.log 2 eio more",
                           "*.log 2 eio write more", "*.log 2 partial open"}) {
    Settings s;
    // The text is well formed as settings, so loading must succeed. The bad rule is reported only
    // when the machine is built, through a problem text that is not empty.
    ASSERT_TRUE(s.load_text(std::string("disk.fail.x = ") + rule + "\n", "f"));
    EXPECT_NE(sim::build_station_machine(s).problem, "") << rule;
  }
}

}  // namespace
}  // namespace platform
