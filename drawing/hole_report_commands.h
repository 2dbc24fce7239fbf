// The hole report's commands share these: the origin dialog's steps and the small reads and writes
// of its items, names and preferences (hole_report_commands.cpp holds them).
#pragma once

#include "core/host_session.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/hole_report.h"
#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz::hr::commands {

using Session = ortz::HostSession;

constexpr int kOriginStep = 0;
constexpr int kViewStep = 1;
// The dimension preference that is off while a report is made.
constexpr int kDimensionSettingOff = 14;

std::string name_of(tag_t object);
// Texts handed out as single host blocks in a host block (the dialog-item list reads).
void free_block_texts(int count, char** texts);
// Every view the origin dialog's view list names is shown without its highlight.
void unhighlight_listed_views(int dialog_id);
int step_of(int dialog_id);
void set_ok_and_view_step(int dialog_id, bool sensitive);
void clear_picks(KQ_HR_ORG_state_t* state);
void clear_selection(int dialog_id);
// A point of a curve at t in [0, 1].
int curve_point(tag_t curve, double t, double point[3]);
bool is_arc(tag_t object);
// Shows the taken point in the state's view, in drawing coordinates.
void show_point(const KQ_HR_ORG_state_t* state, const double model[3]);
int read_prefs(KQ_HT_hole_prefs_t& p, int& has);

} // namespace ortz::hr::commands
