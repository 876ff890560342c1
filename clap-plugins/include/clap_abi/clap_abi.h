// Plenvor plug-in ABI: umbrella header pulling in every declaration of this
// folder. Include "clap_abi/clap_abi.h" rather than individual headers unless
// compile time matters.
#pragma once

#include "common.h"
#include "entry.h"
#include "events.h"
#include "factory.h"
#include "host.h"
#include "plugin.h"
#include "process.h"
#include "stream.h"
#include "version.h"

#include "ext_audio_ports.h"
#include "ext_gui.h"
#include "ext_latency.h"
#include "ext_log.h"
#include "ext_note_ports.h"
#include "ext_params.h"
#include "ext_posix_fd_support.h"
#include "ext_render.h"
#include "ext_state.h"
#include "ext_tail.h"
#include "ext_thread_check.h"
#include "ext_timer_support.h"

#include "factory_info_auv2.h"
#include "factory_info_vst3.h"
