// Plenvor plug-in ABI: umbrella header pulling in every declaration of this
// folder. Include "clap_abi/clap_abi.h" rather than individual headers unless
// compile time matters.
#pragma once

#include "clap_abi/common.h"
#include "clap_abi/entry.h"
#include "clap_abi/events.h"
#include "clap_abi/factory.h"
#include "clap_abi/host.h"
#include "clap_abi/plugin.h"
#include "clap_abi/process.h"
#include "clap_abi/stream.h"
#include "clap_abi/version.h"

#include "clap_abi/ext_audio_ports.h"
#include "clap_abi/ext_gui.h"
#include "clap_abi/ext_latency.h"
#include "clap_abi/ext_log.h"
#include "clap_abi/ext_note_ports.h"
#include "clap_abi/ext_params.h"
#include "clap_abi/ext_posix_fd_support.h"
#include "clap_abi/ext_render.h"
#include "clap_abi/ext_state.h"
#include "clap_abi/ext_tail.h"
#include "clap_abi/ext_thread_check.h"
#include "clap_abi/ext_timer_support.h"

#include "clap_abi/factory_info_auv2.h"
#include "clap_abi/factory_info_vst3.h"
