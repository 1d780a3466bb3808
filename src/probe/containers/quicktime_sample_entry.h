// Sample descriptions ("stsd") of the QuickTime/ISO reader: codec names, channels, sample rates.
#pragma once

#include "probe/containers/quicktime_walk.h"

// Reads the sample entries of an "stsd" payload into the probe result, by the kind of the track
// that holds them.
void QuicktimeReadSampleEntries(QuicktimeWalk& walk, AtomBytes payload);
