// wthd in-process: the files it writes (place, name, size, header, pixels), the
// sequence counters and the daily data file, its failures, and qxb's way of writing.
#include "image/file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "camera/cameras.h"
#include "image/lzw_codec.h"
#include "interp/program.h"
#include "station/command_log.h"
#include "station/data_file.h"
#include "station/station_settings.h"
#include "tests/image_fixture.h"

namespace image {
namespace {

using qx_test::read_file;
using qx_test::Shot;
using testing::HasSubstr;

// Neighbours differ by 1 along a line and by 3 between lines, so shifted or swapped data show. The
// lowest value is 7, at (0, 0).
uint16_t ramp(int line, int column) { return uint16_t(3 * line + column + 7); }
// One pixel above 32767 among values of 100; read as signed it would be -536.
uint16_t bright(int line, int column) { return uint16_t(line == 9 && column == 3 ? 65000 : 100); }

int16_t word_at(const std::string& bytes, size_t offset) {
  int16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

// The record starts zeroed and at most its own size is copied, so an empty or short file reads as
// zeros instead of being read past its end.
station::DataRecord record_of(const std::string& bytes) {
  station::DataRecord record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

class FileWriterTest : public qx_test::ImageTest {};

TEST_F(FileWriterTest, FilesTheImageUnderItsNameWithTheHeaderThenThePages) {
  struct Case {
    int binning;
    size_t size;
  };
  // The sizes are 512 + 8 x 16384 = 131584 and 512 + 32 x 16384 = 524800. Both shots share the
  // name A1502030, so the second file gets number 001.
  for (Case c : {Case{2, 131584}, Case{1, 524800}}) {
    SCOPED_TRACE(c.binning);
    take_image(Shot{.binning = c.binning}, ramp);
    // Copied before wthd runs, because the command writes the sequence number into this same
    // buffer.
    const std::string header(reinterpret_cast<const char*>(camera::current.header), 512);
    run_line("wthd");
    const std::string seq = c.binning == 2 ? "000" : "001";
    const std::string path = scratch() + "IMAGES\\AURORAL\\CAM0\\FILT2\\A1502030." + seq;
    EXPECT_EQ(take_output(), "Writing " + path + "\n");
    std::string file = read_file(image_path("AURORAL/CAM0/FILT2/A1502030." + seq));
    ASSERT_EQ(file.size(), c.size);
    // The header is the snapshot with the file's sequence number at offset 80.
    EXPECT_EQ(word_at(file, 80), c.binning == 2 ? 0 : 1);
    EXPECT_EQ(file.substr(82, 430), header.substr(82, 430));
    // Bytes 0 to 79 and 82 to 511 together leave out just the two bytes of the sequence number.
    EXPECT_EQ(file.substr(0, 80), header.substr(0, 80));
    for (int page = 0; page < int(c.size / 16384); ++page)
      ASSERT_EQ(file.substr(512 + 16384 * size_t(page), 16384), ems_page(page)) << page;
    EXPECT_EQ(camera::current.misc->pixel_min, 7);
    // The ramp's last pixel has the highest value: 4 x 255 + 7 = 1027 for 256 lines and 4 x 511 +
    // 7 = 2051 for 512.
    EXPECT_EQ(camera::current.misc->pixel_max, 4 * (512 / c.binning - 1) + 7);
  }
  // The data file holds the advanced counter and the last file.
  const station::DataRecord saved = record_of(data_file());
  // The counter holds the next number to try: 000 and 001 are used, so it stands at 2.
  EXPECT_EQ(saved.auroral_seq[2], 2);
  EXPECT_STREQ(saved.last_file[0],
               (scratch() + "IMAGES\\AURORAL\\CAM0\\FILT2\\A1502030.001").c_str());
}

TEST_F(FileWriterTest, PixelRangeIsTakenUnsigned) {
  take_image(Shot{}, bright);
  run_line("wthd");
  // Compared as signed values, 65000 would count as negative and the maximum would stay at 100.
  EXPECT_EQ(uint16_t(camera::current.misc->pixel_max), 65000);
  EXPECT_EQ(camera::current.misc->pixel_min, 100);
}

TEST_F(FileWriterTest, TwoInARowDifferOnlyInTheirSequenceNumber) {
  camera::select_camera(1);
  // 500 at scale 1 is half a second, which the name shows as 000. D1513000 is thus a dark frame of
  // day 15, camera 1, filter 3 and 0 whole seconds.
  take_image(Shot{.exp_type = 5, .filter = 3, .exposure = 500, .scale = 1}, ramp);
  run_line("wthd");
  // The image stays in EMS after a write, so it can be written again; it takes the next number.
  run_line("wthd");
  std::string first = read_file(image_path("DARK/CAM1/D1513000.000"));
  std::string second = read_file(image_path("DARK/CAM1/D1513000.001"));
  ASSERT_EQ(first.size(), 131584u);
  ASSERT_EQ(second.size(), 131584u);
  EXPECT_EQ(word_at(first, 80), 0);
  EXPECT_EQ(word_at(second, 80), 1);
  // Byte 80 is the low byte of the sequence number. With it changed from 0 to 1 the files must
  // match in full, so any other difference fails the test.
  first[80] = 1;
  EXPECT_EQ(first, second);
  EXPECT_EQ(record_of(data_file()).dark_seq[1], 2);
  // Camera 0's dark counter must not move: the counters are kept per camera.
  EXPECT_EQ(record_of(data_file()).dark_seq[0], 0);
}

TEST_F(FileWriterTest, TheLogGetsTheBareNameAndSize) {
  station::command_log_open(scratch() + "QX_CMND.LOG");
  take_image(Shot{.exp_type = 2, .filter = 0, .exposure = 10}, ramp);
  run_line("wthd");
  station::command_log_close();
  EXPECT_EQ(read_file(scratch() + "QX_CMND.LOG"), "Wrote file G1500010.000 131584 bytes\n");
}

TEST_F(FileWriterTest, ACompressedImageReplacesTheFileAfterItsQuickLookLine) {
  station::command_log_open(scratch() + "QX_CMND.LOG");
  station::settings.qlook[0] = 1;
  station::settings.quick_look_path = scratch() + "QLOOK.15";
  // The flag is set in the slot before the camera is selected, while wthd itself looks at
  // cur_compress.
  camera::camera_slots[0].compress_flag = 1;
  camera::select_camera(0);
  take_image(Shot{.exp_type = 6, .filter = 1}, ramp);
  run_line("wthd");
  station::command_log_close();
  const std::string image = image_path("FLAT/CAM0/FILT1/F1501030.000");
  const std::string compressed = image_path("FLAT/CAM0/FILT1/S1501030.000");
  EXPECT_FALSE(std::filesystem::exists(image));
  std::string stream = read_file(compressed);
  LzwExpanded expanded =
      lzw_expand(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  ASSERT_TRUE(expanded.ok()) << expanded.error;
  // The expanded stream is the whole image file, header included, so page 0 starts at byte 512 of
  // it.
  ASSERT_EQ(expanded.bytes.size(), 131584u);
  EXPECT_EQ(std::string(expanded.bytes.begin() + 512, expanded.bytes.begin() + 512 + 16384),
            ems_page(0));
  // The log must begin with the compressed name, which rules out an earlier line for the
  // uncompressed file. This line has two spaces before the size, where the plain one has a single
  // space.
  EXPECT_THAT(read_file(scratch() + "QX_CMND.LOG"),
              testing::StartsWith("Wrote file S1501030.000  " + std::to_string(stream.size()) +
                                  " bytes\n"));
  // The mean of 3 * line + column + 7 over lines and columns 124 to 131.
  EXPECT_EQ(read_file(scratch() + "QLOOK.15"), "0 1   30 21:30:05 517\n");
  // The record keeps the uncompressed name, although that file is gone from the disk.
  EXPECT_STREQ(record_of(data_file()).last_file[0],
               (scratch() + "IMAGES\\FLAT\\CAM0\\FILT1\\F1501030.000").c_str());
  // The compressed copy holds number 000 from now on.
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("FLAT/CAM0/FILT1/S1501030.001")));
}

TEST_F(FileWriterTest, NoImageNoTypeOrNoCounterWritesNothing) {
  // No image has been taken yet, so the first check of wthd refuses.
  run_line("wthd");
  EXPECT_EQ(take_output(), "No image available to write for this camera.\n");
  struct Case {
    Shot shot;
    const char* message;
  };
  const Case cases[] = {
      {Shot{.exp_type = 65},
       "ERROR: Exposure type 65 is not 1 to 6 (see 'type'); no file "
       "written.\n"},
      {Shot{.exp_type = 0},
       "ERROR: Exposure type 0 is not 1 to 6 (see 'type'); no file "
       "written.\n"},
      {Shot{.exp_type = 6, .filter = 7},
       "ERROR: Filter position 7 is not 0 to 4; no file "
       "written.\n"},
  };
  // Each shot holds a valid image, so the refusal comes from its type or filter alone. Filter 7 is
  // refused for type 6 because flat images are filed in a directory per filter.
  for (const Case& c : cases) {
    take_image(c.shot, ramp);
    run_line("wthd");
    EXPECT_EQ(take_output(), c.message);
  }
  // The refusals come before the directories are made and before a number is claimed, so neither
  // the disk nor the data file shows a trace.
  EXPECT_TRUE(std::filesystem::is_empty(image_path("")));
  EXPECT_EQ(data_file(), "");  // nothing claimed, nothing saved
  // Bias and dark frames have no filter level: any position is only a digit of the name.
  take_image(Shot{.exp_type = 3, .filter = 7, .exposure = 0}, ramp);
  run_line("wthd");
  // Day 15, camera 0, filter 7 and 000 seconds make the name, and the path has no FILT level.
  EXPECT_TRUE(std::filesystem::exists(image_path("BIAS/CAM0/B1507000.000")));
}

TEST_F(FileWriterTest, MissingDirectoriesAreCreatedButNotTheImagePrefix) {
  take_image(Shot{.exp_type = 4, .filter = 1}, ramp);
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::is_regular_file(image_path("CALIB/CAM0/FILT1/C1501030.000")));
  take_output();
  // The image is still in EMS, so the next wthd gets as far as the create. It uses number 001, as
  // 000 went to the file just removed.
  std::filesystem::remove_all(scratch() + "IMAGES");
  run_line("wthd");
  std::string path = scratch() + "IMAGES\\CALIB\\CAM0\\FILT1\\C1501030.001";
  EXPECT_EQ(take_output(),
            "Writing " + path + "\nUnable to open output file " + path + ". (disk full ?)\n");
  // Each directory below the missing prefix fails to be made in silence; the failed open is what
  // reports the trouble.
  EXPECT_FALSE(std::filesystem::exists(scratch() + "IMAGES"));
}

TEST_F(FileWriterTest, AFailedCreateUsesUpItsNumber) {
  // A file where a directory should be makes the create fail.
  write_file("IMAGES/AURORAL/CAM0", "");
  take_image(Shot{}, ramp);
  run_line("wthd");
  EXPECT_THAT(take_output(), HasSubstr("Unable to open output file"));
  // The counter moved on when the name was claimed, before the create failed, and it is not put
  // back.
  EXPECT_EQ(record_of(data_file()).auroral_seq[2], 1);
  std::filesystem::remove(image_path("AURORAL/CAM0"));
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("AURORAL/CAM0/FILT2/A1502030.001")));
  // Number 000 stays a gap: the second wthd took 001, though no file of the first attempt exists.
  EXPECT_FALSE(std::filesystem::exists(image_path("AURORAL/CAM0/FILT2/A1502030.000")));
}

TEST_F(FileWriterTest, AShortWriteLeavesThePartialFileAndTheNextImageGoesOnAfterIt) {
  struct Case {
    const char* fault;
    const char* message;
    size_t left;
  };
  // The header is write 1 and the pages follow. Failing write 1 leaves an empty file; failing
  // write 3 leaves the header and one page, 512 + 16384 = 16896 bytes.
  const Case cases[] = {
      {"disk.fail.img = A*.0?? 1 enospc\n", "Unable to write file header (disk full ?)\n", 0},
      {"disk.fail.img = A*.0?? 3 eio\n", "Unable to write file data (disk full ?)\n", 16896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Images and data file are cleared so that each case starts again at number 000.
    std::filesystem::remove_all(scratch() + "IMAGES/AURORAL");
    std::filesystem::remove(scratch() + "QX_DATA.DAT");
    restart(c.fault);
    take_image(Shot{}, ramp);
    run_line("wthd");
    EXPECT_THAT(take_output(), HasSubstr(c.message));
    EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.000")), c.left);
    // A restart now (as after a kill) goes on after the partial file.
    restart();
    take_image(Shot{}, ramp);
    run_line("wthd");
    // The partial file keeps its size: the next image goes to 001 and does not overwrite or extend
    // it.
    EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.000")), c.left);
    EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.001")), 131584u);
  }
}

TEST_F(FileWriterTest, AnImageOfTheDayBeforeWrittenAfterMidnightLeavesTodaysCountersAtZero) {
  take_image(Shot{}, ramp);
  run_line("wthd");
  run_line("wthd");  // A1502030.000 and .001 of the 15th
  take_image(Shot{}, ramp);
  // Midnight passes between the exposure and wthd: the counters start again.
  station::date_now.day = 16;
  // The counters are now those of the 16th, while the image in EMS still carries the 15th as its
  // exposure date.
  station::start_new_day_record();
  run_line("wthd");
  // The name belongs to the 15th, where 000 and 001 are on disk, so the search ends at 002.
  // Today's counter takes no part in it and must stay at 0.
  EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.002")), 131584u);
  EXPECT_EQ(station::data_record.auroral_seq[2], 0);
  take_image(Shot{}, ramp);  // exposed on the 16th
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("AURORAL/CAM0/FILT2/A1602030.000")));
  // An image exposed today starts at 000 and moves today's counter to 1.
  EXPECT_EQ(record_of(data_file()).auroral_seq[2], 1);
}

TEST_F(FileWriterTest, NamesOnDiskAreSkippedAndNeverOverwritten) {
  // An image and a compressed image of this day, left by an earlier run.
  write_file("IMAGES/AURORAL/CAM0/FILT2/A1502030.000", "first");
  write_file("IMAGES/AURORAL/CAM0/FILT2/n1502030.001", "second");
  take_image(Shot{}, ramp);
  run_line("wthd");
  EXPECT_EQ(read_file(image_path("AURORAL/CAM0/FILT2/A1502030.000")), "first");
  EXPECT_EQ(read_file(image_path("AURORAL/CAM0/FILT2/n1502030.001")), "second");
  // Number 000 is taken by the image and 001 by the compressed name, even in lower case, so 002 is
  // used and the counter goes to 3.
  EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.002")), 131584u);
  EXPECT_EQ(record_of(data_file()).auroral_seq[2], 3);
}

TEST_F(FileWriterTest, AfterNumber999TheDayIsFullForThatCounter) {
  // Five filters per camera: camera 1, filter 4 is entry 5 + 4 = 9. Number 999 is the last that
  // fits the three digits, so one more image is allowed.
  station::data_record.airglow_seq[5 + 4] = 999;
  camera::select_camera(1);
  take_image(Shot{.exp_type = 2, .filter = 4}, ramp);
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("AIRGLOW/CAM1/FILT4/G1514030.999")));
  take_output();
  run_line("wthd");
  EXPECT_EQ(take_output(),
            "ERROR: Sequence numbers 000 to 999 are all used today for airglow images of "
            "camera 1, filter 4; no file written.\n");
  // The directory still holds one file, so the refusal neither wrapped round to 000 nor replaced
  // 999.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(image_path("AIRGLOW/CAM1/FILT4")),
                          std::filesystem::directory_iterator()),
            1);
  // Other counters go on.
  take_image(Shot{.exp_type = 2, .filter = 3}, ramp);
  // Filter 3 has its own counter, still at 0, and is not held up by the full one.
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("AIRGLOW/CAM1/FILT3/G1513030.000")));
}

TEST_F(FileWriterTest, ADataFileThatCannotBeWrittenIsReportedAndTheImageStillWritten) {
  restart("disk.fail.data = QX_DATA.DAT 1 enospc\n");
  take_image(Shot{}, ramp);
  run_line("wthd");
  std::string out = take_output();
  const std::string message = "Unable to write file " + scratch() + "QX_DATA.DAT. (disk full ?)\n";
  EXPECT_THAT(out, HasSubstr(message));
  // The first and last positions differ only if the message appears twice, once for each attempt
  // to save.
  EXPECT_NE(out.find(message), out.rfind(message));  // before the file and after it
  EXPECT_EQ(std::filesystem::file_size(image_path("AURORAL/CAM0/FILT2/A1502030.000")), 131584u);
}

TEST_F(FileWriterTest, QxbWritesThePagesFirstAndTakesThemFromTheCurrentRecords) {
  interp::set_program(interp::Program::kQxb);
  take_image(Shot{}, ramp);
  // The binning changed after the readout: qxb writes the current binning's pages.
  camera::current.exp->sbin = camera::current.exp->pbin = 1;
  run_line("wthd");
  EXPECT_EQ(take_output(), "");  // no "Writing" line
  std::string file = read_file(image_path("AURORAL/CAM0/FILT2/A1502030.000"));
  // The readout was 2 x 2, which would give 131584 bytes; the size here proves that the current 1
  // x 1 binning decides, with 32 pages.
  ASSERT_EQ(file.size(), 524800u);
  EXPECT_EQ(file.substr(0, 80),
            std::string(reinterpret_cast<const char*>(camera::current.header), 80));
  // From byte 508416 to the end lies the last page, 31.
  EXPECT_EQ(file.substr(512 + 31 * 16384), ems_page(31));

  // In qxb the first write is page 0, so failing it gives the data message where qx would give the
  // header message.
  restart("disk.fail.img = A*.0?? 1 eio\n");
  take_image(Shot{}, ramp);
  run_line("wthd");
  EXPECT_EQ(take_output(), "Unable to write file data (disk full ?)\n");
  // Pages 0 to 7 are writes 1 to 8, which makes the header write 9.
  restart("disk.fail.img = A*.0?? 9 eio\n");
  take_image(Shot{}, ramp);
  run_line("wthd");
  EXPECT_EQ(take_output(), "Unable to write file header (disk full ?)\n");
  // Pages 0-7 are in place; the header never came.
  std::string partial = read_file(image_path("AURORAL/CAM0/FILT2/A1502030.002"));
  // The file already has its full size without the header, so size alone does not tell a finished
  // qxb file from a partial one. The skipped 512 bytes read as zeros.
  ASSERT_EQ(partial.size(), 131584u);
  EXPECT_EQ(partial.substr(0, 512), std::string(512, '\0'));
  EXPECT_EQ(partial.substr(512, 16384), ems_page(0));
}

TEST_F(FileWriterTest, QxbSavesTheReadoutCopyWithTheNumberItUsed) {
  interp::set_program(interp::Program::kQxb);
  // Camera 1's entry serves as a marker: it is changed after the readout, so the saved value tells
  // the copy from the live record.
  camera::set_text_field(station::data_record.last_file[1], "CAM1 BEFORE");
  take_image(Shot{}, ramp);  // the copy is taken here
  camera::set_text_field(station::data_record.last_file[1], "CAM1 AFTER");
  run_line("wthd");
  const station::DataRecord saved = record_of(data_file());
  // The older text proves that the copy was saved. The two checks below prove that this file's
  // name and the advanced counter were put into it first.
  EXPECT_STREQ(saved.last_file[1], "CAM1 BEFORE");
  EXPECT_STREQ(saved.last_file[0],
               (scratch() + "IMAGES\\AURORAL\\CAM0\\FILT2\\A1502030.000").c_str());
  EXPECT_EQ(saved.auroral_seq[2], 1);
  // So a restart goes on with the next number.
  restart();
  take_image(Shot{}, ramp);
  run_line("wthd");
  EXPECT_TRUE(std::filesystem::exists(image_path("AURORAL/CAM0/FILT2/A1502030.001")));
  // The restart read the counter as 1 and this image advanced it to 2, so number 000 was not tried
  // again.
  EXPECT_EQ(record_of(data_file()).auroral_seq[2], 2);
}

TEST_F(FileWriterTest, PagesForEachBinning) {
  struct Case {
    int sbin, pbin, pages;
  };
  // 8 x 4 gives exactly one page, 8 x 8 is raised to one, and the zero factor gets the whole
  // buffer instead of a division by zero.
  const Case cases[] = {{1, 1, 32}, {2, 2, 8}, {4, 4, 2}, {1, 2, 16},
                        {8, 4, 1},  {8, 8, 1}, {0, 2, 32}};
  for (const Case& c : cases) EXPECT_EQ(image_pages(c.sbin, c.pbin), c.pages) << c.sbin << c.pbin;
}

}  // namespace
}  // namespace image
