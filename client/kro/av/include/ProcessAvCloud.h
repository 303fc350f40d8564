#pragma once

#include "IVYNCCloud.h"

// The process's one audio/video object: the audio/video library's shared
// instance, made on first use and kept for the process's life. The classroom
// manager and the lesson player both use it (never at the same time: lesson
// entry closes the one before it opens the other). Never null. GUI thread only.
IVYNCCloud* ProcessAvCloud();
