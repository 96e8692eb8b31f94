// The board links' health records.
#include "afb/link_health.h"

#include "platform/machine_time.h"

namespace afb {

namespace {
LinkHealth g_links[2];
}  // namespace

// The mask keeps the index within the two records: 2 reads record 0.
const LinkHealth& link_health(int camera) { return g_links[camera & 1]; }

void note_exchange(int camera, bool answered) {
  LinkHealth& link = g_links[camera & 1];
  if (answered) {
    link.last_answer = platform::wall_time();
    link.silent_in_row = 0;
  } else {
    // last_answer keeps the time of the latest reply; com_rcv reports time-outs here, but not
    // waits ended by Esc.
    ++link.silent_in_row;
  }
}

void reset_link_health() {
  for (LinkHealth& link : g_links) link = LinkHealth{};
}

}  // namespace afb
