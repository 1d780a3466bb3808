// Movie fragments of the QuickTime/ISO reader: the duration and frame rate of a fragmented movie,
// whose movie and media headers say 0.
#pragma once

#include "probe/containers/quicktime_walk.h"

// "mvex": marks the movie as fragmented and keeps the fragment duration ("mehd") and the tracks'
// default sample durations ("trex").
void QuicktimeReadMovieExtends(QuicktimeWalk& walk, AtomBytes payload);

// "moof": for each track fragment, the end time of its runs (its decode time plus their sample
// durations) and their sample count.
void QuicktimeReadMovieFragment(QuicktimeWalk& walk, AtomBytes payload);

// After the walk: when the headers gave no duration and the movie has fragments, the duration
// from "mehd", else from the last fragment; then the frame rate from the video samples.
void QuicktimeFinishFragments(QuicktimeWalk& walk);
