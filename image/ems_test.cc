// The EMS layer against the expanded-memory manager model: driver detection, version,
// page frame, allocation sizes and shortage, page windows that alias, release.
#include "image/ems.h"

#include <gtest/gtest.h>

#include "camera/cameras.h"
#include "sim/ems_manager.h"
#include "tests/station_fixture.h"

namespace image {
namespace {

// The manager is fetched anew on each call of ems(), so a check made after build_machine does not
// go through a reference taken before it.
class EmsTest : public qx_test::StationTest {
 protected:
  sim::EmsManager& ems() { return *hardware().ems; }
};

TEST_F(EmsTest, DriverVersionAndPageFrameAsTheDriverReportsThem) {
  EXPECT_TRUE(ems_present());
  EXPECT_EQ(ems_version(), 0x40);
  EXPECT_EQ(ems_page_frame().segment, 0xD000);
  EXPECT_EQ(ems_page_frame().offset, 0);

  // Versions are BCD, so 0x32 is 3.2. ems_version returns it as it stands; the refusal of anything
  // below 0x40 belongs to ems_startup_checks.
  build_machine("ems.version = 0x32\nems.frame = 0xE000\n");
  EXPECT_EQ(ems_version(), 0x32);
  EXPECT_EQ(ems_page_frame().segment, 0xE000);

  build_machine("ems.frame = 0\n");
  EXPECT_TRUE(ems_page_frame().is_null());

  build_machine("ems.present = 0\n");
  // ems_present compares the name at offset 10 of the vector's segment and makes no int 67h call.
  // The two calls below turn a non-zero status into -1 and a null address.
  EXPECT_FALSE(ems_present());
  EXPECT_EQ(ems_version(), -1);  // no service behind int 67h
  EXPECT_TRUE(ems_page_frame().is_null());
}

TEST_F(EmsTest, AllocationRoundsUpToWholePagesAndFailsWhenThePoolRunsShort) {
  build_machine("ems.pages = 65\n");
  int16_t a = ems_alloc(524288);
  // One byte past 32 pages costs a whole page: (524289 + 16383) / 16384 = 33. With the 32 before
  // it, this empties the pool of 65.
  int16_t b = ems_alloc(524289);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(ems().pages_of(uint16_t(a)), 32);
  EXPECT_EQ(ems().pages_of(uint16_t(b)), 33);
  EXPECT_EQ(ems().free_pages(), 0);
  build_machine();  // 64 pages: both cameras' buffers and no more
  int16_t first = ems_alloc(524288);
  EXPECT_NE(first, 0);
  EXPECT_NE(ems_alloc(524288), 0);
  EXPECT_EQ(ems_alloc(1), 0);
  ems_free(first);
  EXPECT_EQ(ems().free_pages(), 32);
}

TEST_F(EmsTest, TheFailingMapCallLeavesThePhysicalPageAsItWas) {
  build_machine("ems.fail_map = 2\n");
  int16_t handle = ems_alloc(2 * kEmsPageBytes);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(ems_map(0, handle, 0), 0);
  EXPECT_EQ(ems_map(0, handle, 1), -1);
  EXPECT_EQ(ems().mapping(0)->logical, 0);
  EXPECT_EQ(ems_map(0, handle, 1), 0);  // once only
  EXPECT_EQ(ems().mapping(0)->logical, 1);
}

TEST_F(EmsTest, AfterAPowerOnResetTheDriverActsAsAFreshOne) {
  build_machine("ems.fail_map = 2\n");
  page_frame = ems_page_frame();
  // A session as a fresh driver gives it: handles, the failing second map, the bytes.
  auto session = [] {
    const int16_t a = ems_alloc(3 * kEmsPageBytes), b = ems_alloc(kEmsPageBytes);
    const int first = ems_map(1, a, 2), second = ems_map(0, b, 0);
    const uint8_t seen = ems_window(1)[9];
    ems_window(1)[9] = 0x42;
    return std::vector<int>{a, b, first, second, seen};
  };
  const std::vector<int> fresh = session();
  EXPECT_EQ(fresh[3], -1);  // the second map call fails
  EXPECT_EQ(ems().free_pages(), 60);

  platform::machine().memory.reset();  // what a power-on finds: memory cleared
  ems().power_on_reset();
  ems().install();
  EXPECT_EQ(ems().free_pages(), 64);
  for (int physical = 0; physical < sim::EmsManager::kPhysicalPages; ++physical)
    EXPECT_FALSE(ems().mapping(physical).has_value()) << physical;
  EXPECT_TRUE(ems_present());
  EXPECT_EQ(session(), fresh);
}

TEST_F(EmsTest, TwoPhysicalPagesOfOneLogicalPageShowTheSameBytes) {
  // ems_window works out its address from the global page_frame, so that must be set before a
  // window is used.
  page_frame = ems_page_frame();
  int16_t h = ems_alloc(524288);
  ASSERT_EQ(ems_map(0, h, 5), 0);
  ASSERT_EQ(ems_map(2, h, 5), 0);
  ASSERT_EQ(ems_map(3, h, 6), 0);
  ems_window(0)[100] = 0x5A;
  EXPECT_EQ(ems_window(2)[100], 0x5A);
  EXPECT_EQ(ems_window(3)[100], 0);
  EXPECT_EQ(ems().page_data(uint16_t(h), 5)[100], 0x5A);
  // Page 32 of a 32-page handle does not exist: the window keeps page 6.
  ems_window(3)[7] = 0x77;
  EXPECT_EQ(ems_map(3, h, 32), -1);
  EXPECT_EQ(ems_map(4, h, 0), -1);
  EXPECT_EQ(ems_map(0, int16_t(h + 1), 0), -1);
  EXPECT_EQ(ems_window(3)[7], 0x77);
  EXPECT_EQ(ems().mapping(3)->logical, 6);
}

TEST_F(EmsTest, CameraBuffersAreTakenPerCameraAndGivenBackOnce) {
  camera::reset_camera_slots();
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  // Camera 1 allocates first, so each handle must follow the selected camera, not the order of
  // allocation.
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::current.misc->image_size = 99;
    allocate_camera_buffer();
    EXPECT_EQ(camera::current.misc->image_size, 0);
  }
  // The handles are copied now because the release sets both fields to 0.
  const int16_t h0 = camera::camera_slots[0].misc.ems_handle;
  const int16_t h1 = camera::camera_slots[1].misc.ems_handle;
  EXPECT_EQ(ems().pages_of(uint16_t(h0)), 32);
  EXPECT_EQ(ems().pages_of(uint16_t(h1)), 32);
  EXPECT_EQ(ems().free_pages(), 0);
  release_camera_buffers();
  EXPECT_EQ(ems().free_pages(), 64);
  EXPECT_EQ(ems().pages_of(uint16_t(h0)), -1);
  EXPECT_EQ(camera::camera_slots[0].misc.ems_handle, 0);
  // This owner may get a handle number the cameras held. The second release must skip the zeroed
  // slots, or it could free this page: 64 - 1 = 63 stay free.
  EXPECT_NE(ems_alloc(16384), 0);  // a new owner of one page
  release_camera_buffers();        // nothing more to give back
  EXPECT_EQ(ems().free_pages(), 63);
}

}  // namespace
}  // namespace image
