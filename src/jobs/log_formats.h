/*
 * Holds the printf-style formats of the job log lines as constexpr char arrays, which callers fill
 * with arguments that match each conversion in order. Most lines take the time stamp as their
 * first %s and then the job's own values. The WAV-reading and decoding lines put the stamp in
 * square brackets and the rest put it in round ones. The header holds only data, so the
 * conversions in each string are the whole contract with its callers.
 */
#pragma once

// Every job log line, in one place. The first "%s" of each is the time stamp
// (LogTimeStamp); round or square brackets are part of each line's own form.

namespace sonvarek::logformat {

// Takes the time stamp and the name of what is extracted; kExtractingOk below closes the same step
// with the same two arguments.
inline constexpr char kExtracting[] = "(%s) Extracting %s ...";
inline constexpr char kExtractingOk[] = "(%s) Extracting %s OK!";
// Verified rips: unreadable sectors made silence, positions that never read the same twice.
inline constexpr char kSectorSilenced[] = "(%s) Warning: Sector %u (%s) of %s could not be read and is silence!";
// Arguments in order: time stamp, the position as text, the sector as an unsigned int (%u), then
// the file name.
inline constexpr char kSuspiciousPosition[] = "(%s) Warning: Suspicious position %s (sector %u) in %s!";
// %d takes an int count, e.g. 3 gives "done, with 3 suspicious positions!"; kExtractingSilenced
// below counts sectors the same way.
inline constexpr char kExtractingSuspicious[] = "(%s) Extracting %s done, with %d suspicious positions!";
inline constexpr char kExtractingSilenced[] = "(%s) Extracting %s done, with %d unreadable sectors made silence!";
inline constexpr char kC2PointersUsed[] = "(%s) The drive's C2 error pointers were used for %s.";
// %08X prints each CRC as eight upper-case hex digits, zero-padded: a CRC of 0x1A2B shows as
// 00001A2B, so both arguments must be unsigned ints.
inline constexpr char kTestAndCopyCrcs[] = "(%s) %s: test CRC %08X, copy CRC %08X";
// Three strings: time stamp, what was checked, then the verdict text.
inline constexpr char kAccurateRipVerdict[] = "(%s) AccurateRip: %s: %s";
inline constexpr char kRipLogWritten[] = "(%s) Rip log written: %s";
inline constexpr char kErrorRipLog[] = "(%s) Error: The rip log could not be written: %s!";
inline constexpr char kEncoding[] = "(%s) Encoding %s ...";
inline constexpr char kEncodingOk[] = "(%s) Encoding %s OK!";
inline constexpr char kUserCanceled[] = "(%s) User canceled the operation.";
// Takes only the time stamp, like the other encoder-library errors that name no file.
inline constexpr char kErrorInitializeEncoder[] = "(%s) Error: Error initialize mp3 encoder!";
inline constexpr char kErrorOutOfMemory[] = "(%s) Error: Out of memory!";
inline constexpr char kErrorCantOpenFile[] = "(%s) Error: can't open file %s!";
inline constexpr char kErrorCantOpenTemporaryFile[] = "(%s) Error: Cannot open temporary file %s!";
inline constexpr char kErrorNotEnoughSpace[] = "(%s) Error: Not enough free disk space at disk: %s!";
inline constexpr char kErrorEncodeChunk[] = "(%s) Error: Encoder function beEncodeChunk() failed!";
inline constexpr char kErrorDeinitStream[] = "(%s) Error: Encoder function beDeinitStream() failed!";
inline constexpr char kErrorInitializeOggEncoder[] = "(%s) Error: Error initialize ogg encoder!";
inline constexpr char kErrorOggEncoding[] = "(%s) Error: The Vorbis encoder failed on %s!";
inline constexpr char kErrorInitializeFlacEncoder[] = "(%s) Error: The FLAC encoder could not be set up for %s!";
inline constexpr char kErrorFlacEncoding[] = "(%s) Error: The FLAC encoder failed on %s!";
inline constexpr char kErrorFlacVerify[] = "(%s) Error: The FLAC encoder's verification found %s changed in encoding!";
// Three strings: time stamp, the file, then the encoder's own message; kErrorOpusEncoding below
// takes the same three.
inline constexpr char kErrorInitializeOpusEncoder[] = "(%s) Error: The Opus encoder could not be set up for %s: %s!";
inline constexpr char kErrorOpusEncoding[] = "(%s) Error: The Opus encoder failed on %s: %s!";
// Unlike the other lines, this one ends in its own newline.
inline constexpr char kErrorSystem[] = "(%s) Error: %s!\n";
// Has no time-stamp slot: its one %s is the cause text.
inline constexpr char kFileOperationError[] = "File operation error, error cause:%s";
// The WAV reader's lines take the stamp in square brackets, then the file name.
inline constexpr char kWavCantOpen[] = "[%s] Error: Can't open file %s!";
inline constexpr char kWavCantRead[] = "[%s] Error: Can't read file %s!";
inline constexpr char kWavUnsupported[] = "[%s] Error: Can't support this wave format of file %s!";
inline constexpr char kWavNotRegular[] = "[%s] Error: %s is not a regular file!";
inline constexpr char kErrorStepUnavailable[] = "(%s) Error: %s is not available in this version!";
// Three strings: stamp, the output the naming rule produced, then the output folder it leaves.
inline constexpr char kErrorOutsideOutputFolder[] =
    "(%s) Error: The naming rule puts %s outside the output folder %s!";
inline constexpr char kErrorOutputFolderNotWritable[] = "(%s) Error: Can't write into the output folder %s: %s!";
// Four strings: stamp, the two sources that collide, then the one output path they share.
inline constexpr char kErrorOutputClash[] = "(%s) Error: %s and %s would both be written to %s!";
// Only reports a cut name; the format itself limits nothing.
inline constexpr char kNameCut[] = "(%s) Name cut to 255 bytes: %s";
inline constexpr char kErrorOutputsExist[] = "(%s) Error: %s!";  // text::kFilesAlreadyExist or kFileAlreadyExists
inline constexpr char kErrorOutputAppeared[] = "(%s) Error: %s exists now and is kept; it was not there before this run!";
inline constexpr char kEndFilesKept[] = "(%s) The rip log and CUE sheet of an earlier rip are kept: %s";
inline constexpr char kErrorOutputIsInput[] = "(%s) Error: %s is an input of this run and would be written over!";
inline constexpr char kWaitingForOutputFolder[] = "(%s) Another rip is writing into %s; waiting for it to end ...";
inline constexpr char kNotDone[] = "(%s) Not done: %s";
// A batch that ran jobs side by side and did not do them all says which it did.
inline constexpr char kDone[] = "(%s) Done: %s";
// What a line of a job run side by side with others carries after its time stamp:
// the job's place in the batch and the batch's size ("[03/24] ").
inline constexpr char kJobTag[] = "[%02d/%02d] ";
// The 4 GiB limit appears only in the text; nothing in this string enforces it.
inline constexpr char kErrorWavTooLarge[] = "(%s) Error: %s is too long for a WAV file (at most 4 GiB)!";
inline constexpr char kErrorWriteFile[] = "[%s] Error: Can't write file %s: %s!";
// The decoding step's lines.
inline constexpr char kDecodeFile[] = "[%s] Decode file %s";
// The decoding lines also use square brackets; most of them take the stamp alone.
inline constexpr char kDecodeCantOpenInput[] = "[%s] Can't open input files %s";
inline constexpr char kDecodeCantAllocateBuffer[] = "[%s] Can't allocate buffer while decoding.";
inline constexpr char kDecodeReadError[] = "[%s] File read error while decoding.";
inline constexpr char kDecodeBadFile[] = "[%s] Bad or unsupported MPEG file.";
inline constexpr char kDecodeCantOpenOutput[] = "[%s] Can't open output file %s.";
inline constexpr char kDecodeCantAllocatePcm[] = "[%s] Can't allocate PCM buffer.";
inline constexpr char kDecodeInitFailed[] = "[%s] Decoder initialization fail.";
inline constexpr char kDecodeWriteError[] = "[%s] File write error.";
// Same limit as kErrorWavTooLarge, reported while decoding rather than before.
inline constexpr char kDecodeWavFull[] = "[%s] File write error: a WAV file holds at most 4 GiB.";
inline constexpr char kDecodeUserCanceled[] = "[%s] User canceled.";
inline constexpr char kDecodeBadSync[] = "[%s] Bad Sync. in MPEG file.";
inline constexpr char kDecodeOk[] = "[%s] Decode MPEG file OK!";
// The other formats' lines in the same form; the rest of the MP3 step's lines serve them too.
inline constexpr char kDecodeBadFlac[] = "[%s] Bad or unsupported FLAC file.";
// One line per container, in the form of kDecodeBadFile above.
inline constexpr char kDecodeBadVorbis[] = "[%s] Bad or unsupported Ogg Vorbis file.";
inline constexpr char kDecodeBadOpus[] = "[%s] Bad or unsupported Opus file.";
inline constexpr char kDecodeBadOgg[] = "[%s] Bad or unsupported Ogg file.";
inline constexpr char kDecodeFlacOk[] = "[%s] Decode FLAC file OK!";
inline constexpr char kDecodeVorbisOk[] = "[%s] Decode Ogg Vorbis file OK!";
inline constexpr char kDecodeOpusOk[] = "[%s] Decode Opus file OK!";
inline constexpr char kDecodeCantMeasure[] = "[%s] The loudness of these samples cannot be measured.";
// %d takes the source's bit depth as an int, e.g. 24 gives "these have 24 bits."
inline constexpr char kDecodeNotNormalized[] = "[%s] Not normalized: only 16-bit samples are, and these have %d bits.";

// The time stamp's own format.
inline constexpr char kTimeStamp[] = "%Y-%m-%d %H:%M:%S";

}  // namespace sonvarek::logformat
