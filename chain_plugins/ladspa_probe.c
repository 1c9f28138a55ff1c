/* The probe as a LADSPA plugin library, vemoadm_probe.so: the labels
 * vemoadm_probe_mono and vemoadm_probe_stereo (probe_instance.h says what
 * an instance does). */
#include <ladspa.h>
#include <stdint.h>
#include <stdio.h>

#include "probe_controls.h"
#include "probe_instance.h"

/* LADSPA's registry of IDs takes no new ranges, so these are not
 * registered: chosen far above the ranges known plugin packages use, below
 * the 2^24 hosts expect. Hosts find a plugin by file and label anyway. */
#define MONO_UNIQUE_ID 0x564101
#define STEREO_UNIQUE_ID 0x564102

/* Each LADSPA port descriptor needs one direction bit and one kind bit; these three combinations
   cover the ports of both plugins. */
#define AUDIO_IN (LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO)
#define AUDIO_OUT (LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO)
#define CONTROL_IN (LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL)
#define INTEGER_HINTS (LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_INTEGER)
/* A brace initialiser for one LADSPA_PortRangeHint: the hint bits, then the lower and upper bound.
   The bounds are the limits the probe itself clamps to, so a host that ignores the hints still
   cannot push a value past them. */
#define HANDLE_HINT {INTEGER_HINTS | LADSPA_HINT_DEFAULT_0, PROBE_HANDLE_MIN, PROBE_HANDLE_MAX}
#define STAGE_HINT {INTEGER_HINTS | LADSPA_HINT_DEFAULT_1, PROBE_STAGE_MIN, PROBE_STAGE_MAX}

/* The default hints are fixed flag bits, not computed from the defaults in probe_controls.h, so
   changing a default there without choosing another hint here stops the build. */
_Static_assert(PROBE_HANDLE_DEFAULT == 0 && PROBE_STAGE_DEFAULT == 1, "the default hints say 0 and 1");

/* The three tables of a plugin run in parallel, one entry per port, in the order probe_connect
   decodes. For mono that is input 0, output 1, Handle 2, Stage 3; for stereo inputs 0 and 1,
   outputs 2 and 3, Handle 4, Stage 5. Reordering one table alone would mislabel the ports. */
static const LADSPA_PortDescriptor mono_ports[] = {AUDIO_IN, AUDIO_OUT, CONTROL_IN, CONTROL_IN};
static const char *const mono_port_names[] = {"In", "Out", "Handle", "Stage"};
static const LADSPA_PortRangeHint mono_hints[] = {{0, 0, 0}, {0, 0, 0}, HANDLE_HINT, STAGE_HINT};

static const LADSPA_PortDescriptor stereo_ports[] = {AUDIO_IN, AUDIO_IN, AUDIO_OUT, AUDIO_OUT, CONTROL_IN, CONTROL_IN};
static const char *const stereo_port_names[] = {"In L", "In R", "Out L", "Out R", "Handle", "Stage"};
static const LADSPA_PortRangeHint stereo_hints[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, HANDLE_HINT, STAGE_HINT};

static void say_on_stderr(void *context, const char *line)
{
    (void)context;
    fprintf(stderr, "%s\n", line);
}

/* The channel count follows from the port table: 4 ports give (4 - 2) / 2 = 1 and 6 give 2. The
   probe keeps the name pointer after setup is gone, which works because Label points to a string
   literal. */
static LADSPA_Handle instantiate(const LADSPA_Descriptor *descriptor, unsigned long rate_hz)
{
    /* LADSPA tells nothing of the host's block length. */
    const ProbeSetup setup = {.name = descriptor->Label,
                              .channels = (uint32_t)(descriptor->PortCount - 2) / 2,
                              .rate_hz = (double)rate_hz,
                              .max_block_frames = 0,
                              .say = say_on_stderr};
    return probe_new(&setup);
}

static void connect_port(LADSPA_Handle instance, unsigned long port, LADSPA_Data *data)
{
    probe_connect(instance, (uint32_t)port, data);
}

static void activate(LADSPA_Handle instance) { probe_activate(instance); }

static void run(LADSPA_Handle instance, unsigned long frames) { probe_run(instance, frames); }

static void deactivate(LADSPA_Handle instance) { probe_deactivate(instance); }

static void cleanup(LADSPA_Handle instance) { probe_free(instance); }

/* PortCount comes from sizeof, so `ports` has to be the array itself. A pointer would give a wrong
   count, and with it a wrong channel count in instantiate. */
#define PROBE_DESCRIPTOR(id, label, name, ports, port_names, hints)                                          \
    {                                                                                                        \
        .UniqueID = (id), .Label = (label),                                                                  \
        .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE, .Name = (name), .Maker = "The VemoADM developers",    \
        .Copyright = "MIT", .PortCount = sizeof(ports) / sizeof((ports)[0]), .PortDescriptors = (ports),     \
        .PortNames = (port_names), .PortRangeHints = (hints), .instantiate = instantiate,                    \
        .connect_port = connect_port, .activate = activate, .run = run, .deactivate = deactivate,            \
        .cleanup = cleanup,                                                                                  \
    }

static const LADSPA_Descriptor descriptors[] = {
    PROBE_DESCRIPTOR(MONO_UNIQUE_ID, "vemoadm_probe_mono", "VemoADM delay measurement probe (mono)", mono_ports,
                     mono_port_names, mono_hints),
    PROBE_DESCRIPTOR(STEREO_UNIQUE_ID, "vemoadm_probe_stereo", "VemoADM delay measurement probe (stereo)",
                     stereo_ports, stereo_port_names, stereo_hints),
};

#pragma GCC visibility push(default)

/* Hosts ask for index 0, 1, 2 and so on until they get NULL: 0 is mono, 1 is stereo and 2 ends the
   list. */
const LADSPA_Descriptor *ladspa_descriptor(unsigned long index)
{
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : NULL;
}

#pragma GCC visibility pop
