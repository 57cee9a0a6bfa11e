// libmpg123's and libvorbis's functions the audio kit's decoders call, each
// forwarding to the function of its library opened at the first call (see
// LibraryOnFirstUse.h). libvorbis brings libogg with it.
#include <mpg123.h>
#include <vorbis/codec.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// Defines the MP3 and Vorbis decoding functions under their libraries' own names, with one macro
// for each library. The macros differ only in the library they pass on, Mpg123Library() or
// VorbisLibrary(), so an MP3 call does not itself ask for the Vorbis library. Handles and structs
// pass through unchanged, and the usual order of calls of each library stays the caller's duty.
#define QUARN_MPG123(result, name, parameters, arguments)                                                       \
    QUARN_FIRST_USE_FORWARD(Mpg123Library(), result, name, parameters, arguments)
// A function listed under the wrong macro would still compile, but would be looked up in the other
// library.
#define QUARN_VORBIS(result, name, parameters, arguments)                                                       \
    QUARN_FIRST_USE_FORWARD(VorbisLibrary(), result, name, parameters, arguments)

extern "C" {

// The mpg123 calls cover decoding from memory: open_feed starts a stream, feed supplies bytes and
// read takes samples out. On the Vorbis side, pcmout lends pointers to the decoder's own sample
// buffers and read then reports how many samples were used, so the two belong together.
QUARN_MPG123(int, mpg123_init, (void), ())
QUARN_MPG123(mpg123_handle*, mpg123_new, (const char* decoder, int* error), (decoder, error))
QUARN_MPG123(void, mpg123_delete, (mpg123_handle * handle), (handle))
QUARN_MPG123(int, mpg123_param2, (mpg123_handle * handle, int type, long value, double fvalue),
             (handle, type, value, fvalue))
QUARN_MPG123(void, mpg123_rates, (const long** list, size_t* number), (list, number))
QUARN_MPG123(int, mpg123_format_none, (mpg123_handle * handle), (handle))
QUARN_MPG123(int, mpg123_format, (mpg123_handle * handle, long rate, int channels, int encodings),
             (handle, rate, channels, encodings))
QUARN_MPG123(int, mpg123_getformat, (mpg123_handle * handle, long* rate, int* channels, int* encoding),
             (handle, rate, channels, encoding))
QUARN_MPG123(int, mpg123_open_feed, (mpg123_handle * handle), (handle))
QUARN_MPG123(int, mpg123_feed, (mpg123_handle * handle, const unsigned char* in, size_t size), (handle, in, size))
QUARN_MPG123(int, mpg123_read, (mpg123_handle * handle, void* out, size_t outSize, size_t* done),
             (handle, out, outSize, done))

QUARN_VORBIS(void, vorbis_info_init, (vorbis_info * vi), (vi))
QUARN_VORBIS(void, vorbis_info_clear, (vorbis_info * vi), (vi))
QUARN_VORBIS(void, vorbis_comment_init, (vorbis_comment * vc), (vc))
QUARN_VORBIS(void, vorbis_comment_clear, (vorbis_comment * vc), (vc))
QUARN_VORBIS(int, vorbis_block_init, (vorbis_dsp_state * v, vorbis_block* vb), (v, vb))
QUARN_VORBIS(int, vorbis_block_clear, (vorbis_block * vb), (vb))
QUARN_VORBIS(void, vorbis_dsp_clear, (vorbis_dsp_state * v), (v))
QUARN_VORBIS(int, vorbis_synthesis_headerin, (vorbis_info * vi, vorbis_comment* vc, ogg_packet* op), (vi, vc, op))
QUARN_VORBIS(int, vorbis_synthesis_init, (vorbis_dsp_state * v, vorbis_info* vi), (v, vi))
QUARN_VORBIS(int, vorbis_synthesis, (vorbis_block * vb, ogg_packet* op), (vb, op))
QUARN_VORBIS(int, vorbis_synthesis_blockin, (vorbis_dsp_state * v, vorbis_block* vb), (v, vb))
QUARN_VORBIS(int, vorbis_synthesis_pcmout, (vorbis_dsp_state * v, float*** pcm), (v, pcm))
QUARN_VORBIS(int, vorbis_synthesis_read, (vorbis_dsp_state * v, int samples), (v, samples))

}  // extern "C"
