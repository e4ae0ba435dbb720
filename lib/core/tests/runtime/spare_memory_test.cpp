#include "qel/core/spare_memory.h"
#include "qel/xml/document_arena.h"
#include "qel/xml/element.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class SpareMemoryTest : public QelTest::DispatchFixture {
protected:
  SpareMemoryTest() : DispatchFixture(1000, true) { Qel::Xml::release_spare_memory(); }

  // Reads a document of some size and drops it: its memory is kept.
  static void read_and_drop() {
    std::string text = "<list>";
    for (int n = 0; n < 2000; ++n) text += "<item id=\"" + std::to_string(n) + "\">value</item>";
    text += "</list>";
    std::istringstream in(text);
    Qel::Xml::Element root;
    root.input(in);
  }
};

// Kept memory goes back after a quiet period in which no reader took from
// it; readings before then put it off.
TEST_F(SpareMemoryTest, KeptMemoryGoesBackAfterAQuietPeriod) {
  Qel::SpareMemoryRelease release(5000);
  read_and_drop();
  ASSERT_GT(Qel::Xml::spare_memory_bytes(), 0u);
  release.busy();
  loop_.advance(3000);
  read_and_drop();  // the next document reuses it: still wanted
  release.busy();
  loop_.advance(4000);
  EXPECT_GT(Qel::Xml::spare_memory_bytes(), 0u) << "given back while the readers used it";
  loop_.advance(3000);
  EXPECT_EQ(Qel::Xml::spare_memory_bytes(), 0u);
  EXPECT_EQ(loop_.pending_timers(), 0u);

  // Kept again by a later reading: given back again.
  read_and_drop();
  release.busy();
  loop_.advance(5000);
  EXPECT_EQ(Qel::Xml::spare_memory_bytes(), 0u);
}

// A program busy with other work every second (a connected program's
// periodic poll) gets the memory back all the same, and is not woken for
// it once nothing is kept.
TEST_F(SpareMemoryTest, OtherWorkDoesNotPutItOff) {
  Qel::SpareMemoryRelease release(5000);
  read_and_drop();
  for (int second = 0; second < 6; ++second) {
    release.busy();
    loop_.advance(1000);
  }
  EXPECT_EQ(Qel::Xml::spare_memory_bytes(), 0u) << "kept while the program was busy with other work";
  release.busy();
  EXPECT_EQ(loop_.pending_timers(), 0u);
}

// Nothing kept: no timer wakes the program; a release that goes away first
// leaves no timer behind.
TEST_F(SpareMemoryTest, NothingKeptSetsNoTimer) {
  {
    Qel::SpareMemoryRelease release;
    release.busy();
    EXPECT_EQ(loop_.pending_timers(), 0u);
    read_and_drop();
    release.busy();
    EXPECT_EQ(loop_.pending_timers(), 1u);
  }
  EXPECT_EQ(loop_.pending_timers(), 0u);
  Qel::Xml::release_spare_memory();
}

}  // namespace
