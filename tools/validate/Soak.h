#pragma once

#include "tools/validate/AudioThread.h"
#include "tools/validate/Host.h"

// Renders `minutes` of audio in mode 10 with feedback 10 and wow at 200 % while the other
// controls drift; prints one line and returns 0 when the output stayed finite and under the
// ceiling and the memory did not grow. The audio thread has been warmed up on this host.
int soak(Host& host, AudioThread& audio, const ParameterMap& parameters, double minutes);
