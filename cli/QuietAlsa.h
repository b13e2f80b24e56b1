// alsa-lib writes its own errors on standard error ("ALSA lib pcm.c:2666:
// (snd_pcm_open_noupdate) Unknown PCM default"): eight lines when SDL tries a
// machine without a sound card, before the program's own line says that
// nothing could be played. This gives alsa-lib a handler that drops them.
#pragma once

/// Loads alsa-lib, if the machine has it, and silences its error messages for
/// the rest of the program; SDL finds the library already loaded and uses the
/// same one. Nothing happens without alsa-lib.
void QuietAlsa();
