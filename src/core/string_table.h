/*
 * Holds the program's user-facing texts as inline constexpr char arrays, printf-style formats and
 * const char* tables in namespace sonvarek::text, grouped under headings by the part of the
 * program that shows them. Two small aggregates, CliOptionText (a flag with its explanation) and
 * CliExitText (an exit status with its meaning), fill the tables from which the command-line help
 * and the manual pages are built. Several pointer tables are indexed by a setting or enum value,
 * so their entries must keep that enum's order and count. Every format's arguments must match its
 * conversions in count, order and type, and nothing in this header checks that.
 */
#pragma once

// Every text the program shows to a user, in one place. Texts are used exactly as
// they stand, odd spellings and doubled blanks included: users and their scripts
// may match them. Formats take their values in the order of their conversions.

namespace sonvarek::text {

// inline constexpr gives each of these arrays one definition shared by every file that includes
// the header. Because they are arrays rather than pointers, sizeof counts the terminating zero:
// the 14 characters here make sizeof 15.
inline constexpr char kProductName[] = "Sonvarek Maker";
inline constexpr char kHomePage[] = "https://sonvarek.invalid/maker";

// Settings store
inline constexpr char kCantOpenOutputDirectory[] = "Can't open  output directory!";
inline constexpr char kCantOpenTempDirectory[] = "Can't open temp directory!";
// Its one %s takes the folder that loading falls back to, so "/tmp/out" gives "The output folder
// /tmp/out is used instead."; the temporary-folder text below takes its folder the same way.
inline constexpr char kOutputFolderUsedInstead[] = "The output folder %s is used instead.";
inline constexpr char kTempFolderUsedInstead[] = "The temporary folder %s is used instead.";
// %s takes the path of the settings file. 1 MiB is 1048576 bytes, and loading reads only up to the
// last whole line within that many bytes, so "its first 1 MiB" is an upper bound on what was read.
inline constexpr char kSettingsFileTooLarge[] = "%s is too large: only its first 1 MiB was read.";
// It names the settings file through %s, like its neighbours. It is the notice for a path that
// exists but is a FIFO or a folder, after which loading goes on with the defaults.
inline constexpr char kSettingsFileNotRegular[] = "%s is not a regular file: it was not read, and the defaults are used.";
// This is the saving side: the existing file is left as it is, and %s again takes its path.
inline constexpr char kSettingsFileUnreadable[] = "%s could not be read whole, so the settings were not saved over it";

// Output naming
inline constexpr char kNamingRuleNeedsToken[] =
    "Naming rule string must contain one of the following variables:\n<title> <number> <artist> <album> <year>";

// Disc and track records
inline constexpr char kAllTracks[] = "All Tracks";
// "%d" is not padded, so track 7 reads "Track 7", while kTrackNumberFormat's "%02d" gives "07".
inline constexpr char kTrackTitleFormat[] = "Track %d";
// Takes minutes, then seconds: 3 and 7 give "03:07". %02d is only a minimum width, so 125 minutes
// still print whole as "125:07".
inline constexpr char kTrackLengthFormat[] = "%02d:%02d";
// Takes a double. The 0 flag without a width changes nothing, so 4.5 prints "4.50"; %.2f always
// gives two decimals.
inline constexpr char kTrackSizeFormat[] = "%0.2f";
inline constexpr char kUnknownArtist[] = "Artist";
inline constexpr char kUnknownAlbum[] = "Album";
inline constexpr char kUnknownYear[] = "Year";
// The disc's lines above the track list
inline constexpr char kHeadlineNoAlbum[] = "(no album title)";
inline constexpr char kHeadlineNoArtist[] = "(no artist)";
inline constexpr char kHeadlineYearSeparator[] = ", ";
// Its %d is the count of files made, with one wording for every count: 1 reads "The batch has
// ended: 1 file(s) made."
inline constexpr char kNotifyBatchDone[] = "The batch has ended: %d file(s) made.";
inline constexpr char kNotifyBatchFailed[] = "The batch ended with an error; its log says why.";
inline constexpr char kAccessibleTrackList[] = "Tracks";
inline constexpr char kAccessibleDriveBox[] = "Drive";
inline constexpr char kTipDiscHeadline[] = "Disc Info: click to edit the disc's texts";

// Batch window
inline constexpr char kBatchTitleExtracting[] = "Extracting(%02d/%02d): %s";
// The four batch titles share one layout: job number and job count, each at least two digits, then
// the name. So 3, 12 and "a.wav" give "Encoding(03/12): a.wav", and a count of 100 or more widens
// to three digits.
inline constexpr char kBatchTitleEncoding[] = "Encoding(%02d/%02d): %s";
inline constexpr char kBatchTitleNormalizing[] = "Normalizing(%02d/%02d): %s";
inline constexpr char kBatchTitleDecoding[] = "Decoding(%02d/%02d): %s";
inline constexpr char kBatchTitleFinished[] = "Finished";
// An '&' in a button or menu text marks the following letter as its keyboard access key, in the
// usual toolkit convention. The & itself is not shown, so this button reads "Abort".
inline constexpr char kBatchButtonAbort[] = "&Abort";
inline constexpr char kBatchButtonClose[] = "Close";
inline constexpr char kGroupEncodingMp3[] = "Encoding WAV to MP3";
inline constexpr char kGroupEncodingOgg[] = "Encoding WAV to Ogg";
inline constexpr char kGroupEncodingFlac[] = "Encoding WAV to FLAC";
inline constexpr char kGroupEncodingOpus[] = "Encoding WAV to Opus";
inline constexpr char kGroupExtracting[] = "Extracting CDDA";
inline constexpr char kGroupNormalizing[] = "Normalizing WAV";
inline constexpr char kGroupSeekingPeak[] = "Seeking Volume Peak";
inline constexpr char kGroupDecoding[] = "Decoding MP3 to WAV";
inline constexpr char kGroupDecodingFlac[] = "Decoding FLAC to WAV";
inline constexpr char kGroupDecodingOgg[] = "Decoding Ogg Vorbis to WAV";
inline constexpr char kGroupDecodingOpus[] = "Decoding Opus to WAV";
inline constexpr char kGroupNormalizeFiles[] = "Normalize WAV Files";
inline constexpr char kTimeElapsed[] = "Time elapsed:";
inline constexpr char kTimeEstimated[] = "Time estimated:";
// Minutes, then seconds, laid out like kTrackLengthFormat: 1 and 30 give "01:30".
inline constexpr char kProgressTimeFormat[] = "%02d:%02d";
// Takes the whole part and the digit after the point: 42 and 5 give "42.5%", with %% printing one
// percent sign. The second value is not padded, so it fits this layout only as a single digit.
inline constexpr char kProgressPercentFormat[] = "%d.%d%%";
inline constexpr char kErrorPaneText[] = "An error occurred during processing.";
// The whole batch under the current job's pane: its share done and the time left.
inline constexpr char kGroupWholeBatch[] = "Whole batch";
inline constexpr char kTimeLeft[] = "Time left:";
// The jobs of a batch that runs them side by side: a row each, "03  name".
inline constexpr char kGroupRunningJobs[] = "Running jobs";
// Job number, then name, with two blanks between: 3 and "a.wav" give "03  a.wav".
inline constexpr char kRunningJobLabel[] = "%02d  %s";
// With "Encoding" and "42.5%" it reads "Encoding 42.5%", one blank between.
inline constexpr char kRunningJobProgress[] = "%s %s";  // its phase and percent, on its bar
// An aborted batch's end, in the noun of what its jobs make.
inline constexpr char kAbortedTracks[] = "Aborted: %d of %d tracks done";
// Both aborted texts take the count done before the total: 4 and 10 give "Aborted: 4 of 10 files
// done". The aborting text below keeps a blank before its dots.
inline constexpr char kAbortedFiles[] = "Aborted: %d of %d files done";
inline constexpr char kAborting[] = "Aborting ...";
// The command line's progress line ends with the whole batch.
inline constexpr char kConsoleWholeBatch[] = "whole batch %s";
// Starts with a comma and blank so it can run straight on from kConsoleWholeBatch: "whole batch
// 42.5%" followed by ", 01:30 left" reads "whole batch 42.5%, 01:30 left".
inline constexpr char kConsoleTimeLeft[] = ", %s left";
// A job of a batch that runs jobs side by side: on a terminal its line under the
// progress line (number, phase padded to a width, percent, name); otherwise its tag
// at the head of its progress lines.
inline constexpr char kConsoleRunningJob[] = "  [%02d] %-*s %6s  %s";
// kConsoleRunningJob above takes five values, because the * of %-*s reads an int width before the
// phase: 3, 10, "Encoding", "42.5%" and "a.wav" give "  [03] Encoding    42.5%  a.wav". This tag
// takes the number alone: 3 gives "[03] ", and its trailing blank separates it from the line it
// heads.
inline constexpr char kConsoleJobTag[] = "[%02d] ";
inline constexpr char kViewLogButton[] = "&View Log...";
inline constexpr char kSuccessPaneText[] = "Success!  You can create play list file or play now.";
inline constexpr char kPlayNowButton[] = "&Play Now!";
inline constexpr char kCreatePlaylistButton[] = "&Create Playlist";
// The embedded \n splits the notice over two lines.
inline constexpr char kSelectOneItem[] = "Please select one item at least.\nClick the left little box to select it.";
inline constexpr char kBatchStillRunning[] =
    "The previous conversion is still running in the background. Please wait until it has finished.";
// Outputs of a rip or conversion that exist before it starts: the count, the output
// folder, the first of them.
inline constexpr char kFilesAlreadyExist[] = "%d files already exist in %s, the first %s";
// kFilesAlreadyExist takes three values (count, folder, first name), while this single-file form
// takes two (folder, name). The two cannot share one argument list; the count 1 is written into
// this text.
inline constexpr char kFileAlreadyExists[] = "1 file already exists in %s: %s";
// These answers and kCancelAnswer are the choices offered with the texts above. The two skip
// answers differ only in the noun: tracks for a rip, files for a conversion.
inline constexpr char kOverwriteAnswer[] = "&Overwrite";
inline constexpr char kSkipTracksAnswer[] = "&Skip those tracks";
inline constexpr char kSkipFilesAnswer[] = "&Skip those files";
inline constexpr char kCancelAnswer[] = "Cancel";
// Its %s comes first, then a fixed tail that names --overwrite, the option listed in the rip and
// conversion tables further down.
inline constexpr char kCliUseOverwrite[] = "%s; nothing was read or written (--overwrite replaces them)";

// Success pane actions
inline constexpr char kNoDefaultPlayer[] = "Cann't find the default MP3 player!";
inline constexpr char kNoItemsToPlay[] = "No items to be played!";
inline constexpr char kPlayerLaunchFailed[] = "Failed to launch default MP3 player: %s";
// Holds the description and the pattern separated by '|' and ends with "||". kPlaylistFilterQt
// further down holds the description alone, with the pattern in parentheses.
inline constexpr char kPlaylistFilter[] = "Play List File(*.m3u)|*.m3u||";
// The default extension keeps its "*." prefix, so it is a pattern rather than a bare "m3u".
inline constexpr char kPlaylistDefaultExtension[] = "*.m3u";
inline constexpr char kPlaylistCreated[] = "Play list file was successfully created!";
inline constexpr char kPlaylistFailed[] = "An Error occurred when creating play list file.";

// Master volume
inline constexpr char kCantFindVolumeProgram[] = "Can't find the system volume control program!";

// Command line
inline constexpr char kCliPrefix[] = "sonvarek: ";
// Ends with a blank line and a "Commands:" heading, each made by the "\n\n" and the final "\n".
inline constexpr char kCliUsageHead[] = "Usage: sonvarek [--home DIR] COMMAND [OPTIONS]\n\nCommands:\n";
inline constexpr char kCliVersion[] = "sonvarek (%s) %s";
// Ends with a blank after "[--home DIR]", so a command's synopsis can follow on the same line.
inline constexpr char kCliCommandUsageHead[] = "Usage: sonvarek [--home DIR] ";
inline constexpr char kCliCommandOptionsHead[] = "\nOptions:\n";
// Ends with its own newline, like the usage and options heads above it.
inline constexpr char kCliHelpHint[] = "'sonvarek COMMAND --help' tells a command's options.\n";

// The command-line reference: each command's options, the exit statuses and the
// environment, shown by "sonvarek COMMAND --help" and written into the manual pages.
struct CliOptionText {
  // The option as shown, including its value's placeholder, as in "--home DIR". In
  // kCliVolumeOptions and kCliCdPlayerIniOptions it holds a plain argument or subcommand word
  // instead.
  const char* flag;
  // Its one-line explanation. Both members point to string literals, which have static storage, so
  // the tables own nothing and need no cleanup.
  const char* text;
};
// Three entries with no end marker. Like every table here, its count comes from the array itself:
// std::size(kCliGlobalOptions) is 3.
inline constexpr CliOptionText kCliGlobalOptions[] = {
    {"--home DIR", "use DIR as the program folder (Settings.ini, db/, cdplayer.ini)"},
    {"--help", "show this help; after a command, that command's options"},
    {"--version", "show the version"},
};
// The two ways to name a drive, which the synopses show as the alternatives "--device N | --image
// FILE"; kCliDriveOnce rejects giving them twice. Units count from 0, so with two drives found the
// valid numbers are 0 and 1.
inline constexpr CliOptionText kCliDriveOptions[] = {
    {"--device N", "read the disc in CD unit N, counted from 0 as 'devices' lists them (default: the CDROMDriver setting)"},
    {"--image FILE", "read a disc image instead: a CUE sheet with its BIN file of raw 2352-byte sectors"},
};
// Six edits to the disc's texts. Only --title is repeatable; it takes a track number and its text
// joined by '=', as in "--title 3=Intro".
inline constexpr CliOptionText kCliInfoOptions[] = {
    {"--artist TEXT", "the disc's artist, copied into every track"},
    {"--album TEXT", "the disc's album, copied into every track"},
    {"--year Y", "the disc's year (digits), copied into every track"},
    {"--genre NAME", "the disc's genre, copied into every track"},
    {"--comment TEXT", "the disc's comment, copied into every track"},
    {"--title N=TEXT", "the title of track N (repeatable)"},
};
// With --choose, MusicBrainz's matches are numbered first. Two from it and three from the cddb
// server make K=3 the first cddb match and K=5 the last; kCliNoSuchCandidate reports any K past
// the total.
inline constexpr CliOptionText kCliQueryOptions[] = {
    {"--source musicbrainz|cddb|all", "where to look the disc up; all: MusicBrainz, then the cddb server (default)"},
    {"--server HOST[:PORT]", "ask this cddb server for this run (default: the Server setting, port 80)"},
    {"--choose K", "take the Kth of several matches, counted from 1 over MusicBrainz's then the cddb server's (default: the first)"},
};
inline constexpr CliOptionText kCliSubmitOptions[] = {
    {"--genre CATEGORY", "the freedb category to file the disc under (default: the disc's genre)"},
    {"--server HOST[:PORT]", "send to this cddb server for this run (default: the Server setting)"},
};
inline constexpr CliOptionText kCliPlayOptions[] = {
    {"--tracks LIST", "the tracks to play, for example 1,3-5 (default: the checked tracks)"},
    {"--playback digital|drive", "play through the sound system or the drive's own audio output"},
};
// Eleven entries. The --rule example is written with doubled backslashes in the source, so the
// help shows single ones: <artist>\<album>\<number>-<title>.
inline constexpr CliOptionText kCliRipOptions[] = {
    {"--tracks LIST", "the tracks to rip, for example 1,3-5 (default: every audio track)"},
    {"--format mp3|wav|ogg|flac|opus", "the output format (default: the OutputFormat setting)"},
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--rule RULE", "the naming rule, for example '<artist>\\<album>\\<number>-<title>'"},
    {"--playlist FILE", "append the files made to the M3U play list FILE"},
    {"--artist TEXT", "the artist for this run's files (not saved)"},
    {"--album TEXT", "the album for this run's files (not saved)"},
    {"--title N=TEXT", "the title of track N for this run's files (repeatable, not saved)"},
    {"--secure", "test and copy for this run: every track read twice and the readings compared (not saved)"},
    {"--jobs N", "how many tracks are encoded at once for this run, 1 to 64; 0 one per core (default: the EncoderThreads "
     "setting); the disc is still read one track after the other"},
    {"--overwrite", "replace track files, rip log and CUE sheet that exist (without it, nothing is read while any exists)"},
};
// The fourteen bit rates listed for --bitrate are the same values as kCliBitrateValues and, in the
// same order, kOptionsBitRates.
inline constexpr CliOptionText kCliEncodeMp3Options[] = {
    {"--bitrate KBPS", "the bit rate for this run: 32 40 48 56 64 80 96 112 128 160 192 224 256 320"},
    {"--vbr Q", "variable bit rate at quality Q, 0 (best) to 8, for this run"},
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
    {"--overwrite", "replace output files that exist (without it, nothing is encoded while any exists)"},
};
// Each encode table ends with the same three entries, --output, --jobs and --overwrite, and
// differs only in the options before them.
inline constexpr CliOptionText kCliEncodeOggOptions[] = {
    {"--quality Q", "the quality for this run, 1 (smallest) to 100 (best)"},
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
    {"--overwrite", "replace output files that exist (without it, nothing is encoded while any exists)"},
};
inline constexpr CliOptionText kCliEncodeFlacOptions[] = {
    {"--level N", "the compression level for this run, 0 (fastest) to 8 (smallest)"},
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
    {"--overwrite", "replace output files that exist (without it, nothing is encoded while any exists)"},
};
inline constexpr CliOptionText kCliEncodeOpusOptions[] = {
    {"--bitrate KBPS", "the bit rate for this run, 6 to 510 kbit/s"},
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
    {"--overwrite", "replace output files that exist (without it, nothing is encoded while any exists)"},
};
// decode has no quality option, only the three shared entries.
inline constexpr CliOptionText kCliDecodeOptions[] = {
    {"--output DIR", "the output folder, made absolute (default: the OutputFolder setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
    {"--overwrite", "replace output files that exist (without it, nothing is decoded while any exists)"},
};
// normalize writes in place, so its table has no --output or --overwrite. --ratio 100 asks for a
// peak at full scale.
inline constexpr CliOptionText kCliNormalizeOptions[] = {
    {"--ratio N", "the peak level to reach, 1 to 100 % of full scale (default: the NormalizeRatio setting)"},
    {"--jobs N", "how many files are worked on at once for this run, 1 to 64; 0 one per core (default: the "
     "EncoderThreads setting)"},
};
// Its one entry is a bare argument, not an option, so the flag member holds "VALUE".
inline constexpr CliOptionText kCliVolumeOptions[] = {
    {"VALUE", "the new master volume, within the range that 'volume' prints"},
};
// Two subcommand words rather than options; as kCliSynopsisCdPlayerIni shows, either one is
// cdplayer-ini's first argument.
inline constexpr CliOptionText kCliCdPlayerIniOptions[] = {
    {"import", "take the disc's artist, album, year and titles from cdplayer.ini"},
    {"export", "write them into the disc's section of cdplayer.ini"},
};
// Pairs an exit status with its meaning, for the help's and the manual's list of exit statuses.
struct CliExitText {
  // The process exit status, which a shell sees as a number from 0 to 255.
  int status;
  const char* text;
};
// Seven statuses. 64 is the value sysexits.h calls EX_USAGE. The three signal statuses follow the
// shell's rule of 128 plus the signal number: SIGHUP 1 gives 129, SIGINT 2 gives 130 and SIGTERM
// 15 gives 143.
inline constexpr CliExitText kCliExitStatuses[] = {
    {0, "success"},
    {1, "the command failed (a file, the drive, the server or a job said why), a rip's log lists suspicious "
        "positions or sectors replaced by silence (its files are kept), or verify found a track not accurately "
        "ripped"},
    {2, "there is no CD drive or disc image to read"},
    {64, "the command line was wrong: an unknown command or option, or a bad value"},
    {129, "ended by SIGHUP, as after Ctrl+C"},
    {130, "interrupted by Ctrl+C; nothing half-written is left under a final name"},
    {143, "ended by SIGTERM, as after Ctrl+C"},
};
// The manual pages' own paragraphs; the options, commands and statuses come from
// the tables above.
inline constexpr char kManCliName[] = "rip audio CDs and convert audio files from the command line";
// The one-line NAME of each manual page, one for the command-line tool and one for the desktop
// program.
inline constexpr char kManGuiName[] = "rip audio CDs and convert audio files on the desktop";
// One paragraph made of adjacent string literals, which the compiler joins into a single array
// with one terminating zero.
inline constexpr char kManCliDescription[] =
    "sonvarek reads audio CDs (or disc images) and rips their tracks to MP3, Ogg Vorbis, FLAC, Opus or WAV "
    "files named by a naming rule and tagged with the disc's texts; it looks discs up on cddb servers, keeps "
    "their texts in a local disc database, converts WAV files to MP3, Ogg Vorbis, FLAC or Opus and MP3, FLAC, "
    "Ogg Vorbis and Opus files to WAV, normalizes WAV files, plays CDs and sets the master volume. It shares "
    "its settings and disc texts with the desktop program, sonvarek-maker. The decode command tells the "
    "formats apart by their contents, not their names; it cuts the encoder's delay and padding from MP3 files "
    "that record them, as mpg123 does, unless GaplessDecoding=0 in [Misc]; FLAC files keep their exact "
    "samples and Opus files come out at 48 kHz.";
// Gives the order in which the program folder is searched. It ends with a colon, leading into the
// kManFiles list.
inline constexpr char kManCliFilesIntro[] =
    "The program folder is --home DIR, else $SONVAREK_HOME, else the folder of the program when a "
    "Settings.ini lies there, else $XDG_CONFIG_HOME/sonvarek-maker (~/.config/sonvarek-maker). It holds:";
// Five entries, each with the file or folder name as its flag and its use as its text. db/ keeps
// its trailing slash, marking it as a folder.
inline constexpr CliOptionText kManFiles[] = {
    {"Settings.ini", "the settings, shared by both programs"},
    {"db/", "the local disc database: one file of texts per disc"},
    {"cdplayer.ini", "disc titles exchanged with other CD players"},
    {"cddb.txt", "a copy of the last submission to a cddb server"},
    {"CustomColor.ini", "the colour chooser's custom colours"},
};
// Each manual page has one see-also line, and each names the other program's page.
inline constexpr char kManGuiSeeAlso[] = "sonvarek(1); the HTML manual, opened by Help > Contents (F1)";
inline constexpr char kManCliSeeAlso[] = "sonvarek-maker(1)";
// Five variables. SONVAREK_CD_IMAGE separates sheets with ':', as PATH does, and an empty
// SONVAREK_ACCURATERIP_SERVER turns look-ups off.
inline constexpr CliOptionText kEnvironment[] = {
    {"SONVAREK_HOME", "the program folder, where --home is not given"},
    {"SONVAREK_CD_IMAGE", "':'-separated CUE sheets that appear as drives, after the real ones"},
    {"SONVAREK_CD_BAD_SECTORS", "sectors of the disc images that read as errors, for example 1000-1010,5000"},
    {"SONVAREK_CD_FLAKY_SECTORS", "sectors of the disc images that read as new noise every time, for example 1200,7000*2"},
    {"SONVAREK_ACCURATERIP_SERVER", "the AccurateRip server in place of the setting; empty: no look-ups"},
};
// Each command has a synopsis for its usage line and a summary for the command list. Synopses show
// optional parts in [], alternatives with |, and repeatable arguments with "...".
inline constexpr char kCliSynopsisSettings[] = "settings";
inline constexpr char kCliSummarySettings[] = "print the effective settings in Settings.ini form";
inline constexpr char kCliSynopsisDevices[] = "devices";
inline constexpr char kCliSummaryDevices[] = "list the CD drives and disc images, one unit a line";
inline constexpr char kCliSynopsisToc[] = "toc [--device N | --image FILE]";
inline constexpr char kCliSummaryToc[] = "print the table of contents of a disc";
inline constexpr char kCliSynopsisRip[] = "rip [--device N | --image FILE] [OPTIONS]";
inline constexpr char kCliSummaryRip[] = "rip tracks of a disc to MP3, WAV, Ogg, FLAC or Opus files";
inline constexpr char kCliSynopsisEncodeMp3[] = "encode-mp3 [--bitrate KBPS] [--vbr Q] [--jobs N] [--output DIR] [--overwrite] FILE...";
inline constexpr char kCliSummaryEncodeMp3[] = "encode WAV files to MP3 with the MP3 settings";
inline constexpr char kCliSynopsisEncodeOgg[] = "encode-ogg [--quality Q] [--jobs N] [--output DIR] [--overwrite] FILE...";
inline constexpr char kCliSummaryEncodeOgg[] = "encode WAV files to Ogg Vorbis with the Ogg Vorbis settings";
inline constexpr char kCliSynopsisEncodeFlac[] = "encode-flac [--level N] [--jobs N] [--output DIR] [--overwrite] FILE...";
inline constexpr char kCliSummaryEncodeFlac[] = "encode WAV files to FLAC with the FLAC settings";
inline constexpr char kCliSynopsisEncodeOpus[] = "encode-opus [--bitrate KBPS] [--jobs N] [--output DIR] [--overwrite] FILE...";
inline constexpr char kCliSummaryEncodeOpus[] = "encode WAV files to Opus with the Opus settings";
inline constexpr char kCliSynopsisDecode[] = "decode [--jobs N] [--output DIR] [--overwrite] FILE...";
inline constexpr char kCliSummaryDecode[] = "decode MP3, FLAC, Ogg Vorbis and Opus files to WAV";
inline constexpr char kCliSynopsisNormalize[] = "normalize [--ratio N] [--jobs N] FILE...";
inline constexpr char kCliSummaryNormalize[] = "normalize WAV files in place to N % of full scale";
inline constexpr char kCliSynopsisReplayGain[] = "replaygain FILE...";
inline constexpr char kCliSummaryReplayGain[] =
    "measure MP3, FLAC, Ogg Vorbis and Opus files as one album and write their ReplayGain tags";
// %s takes the command word as typed.
inline constexpr char kCliUnknownCommand[] = "unknown command '%s'";
inline constexpr char kCliHomeNeedsFolder[] = "--home needs a folder";
// %s takes the option as given, so "--output" yields "--output needs a value".
inline constexpr char kCliOptionNeedsValue[] = "%s needs a value";
inline constexpr char kCliOutputEmpty[] = "--output needs a folder, not an empty name";
inline constexpr char kCliDriveOnce[] = "give --device or --image once";
// %s takes the text given after --device, quoted as typed.
inline constexpr char kCliDeviceNumber[] = "--device needs a unit number, not '%s'";
// The unit asked for, then the number found: 3 with two units gives "there is no unit 3 (2
// found)". Units count from 0, so only 0 and 1 exist then.
inline constexpr char kCliNoSuchUnit[] = "there is no unit %d (%d found)";
inline constexpr char kCliDevicesArguments[] = "devices takes only --image FILE";
inline constexpr char kCliTocUsage[] = "usage: toc [--device N | --image FILE]";
// %08x prints eight lowercase hex digits with leading zeros, so 0x1a2b3c reads "001a2b3c". The two
// ids below use plain %x and drop the zeros: 0xab prints "ab". All three expect an unsigned int.
inline constexpr char kCliTocFreedbId[] = "freedb disc id: %08x";
inline constexpr char kCliTocCacheId[] = "cache id: %x";
inline constexpr char kCliTocVolumeId[] = "volume id: %x";
inline constexpr char kCliTocMusicBrainzId[] = "musicbrainz disc id: %s";
inline constexpr char kCliSynopsisInfo[] = "info [--device N | --image FILE] [EDITS]";
inline constexpr char kCliSummaryInfo[] = "show and edit the disc's texts kept in the local disc database";
// The second line starts with twelve blanks, the width of "usage: info ", so its options line up
// under the first line's.
inline constexpr char kCliInfoUsage[] =
    "usage: info [--device N | --image FILE] [--artist TEXT] [--album TEXT] [--year Y] [--genre NAME]\n"
    "            [--comment TEXT] [--title N=TEXT]...";
inline constexpr char kCliInfoUnexpected[] = "info: unexpected '%s'";
// %s takes the --year value as given when it holds anything other than digits.
inline constexpr char kCliYearDigits[] = "--year takes digits only, not '%s'";
// %d is the track number asked for, as with --title 12=... on a disc of ten tracks.
inline constexpr char kCliNoSuchTrack[] = "this disc has no track %d";
inline constexpr char kCliInfoArtist[] = "Artist: %s";
inline constexpr char kCliInfoAlbum[] = "Album: %s";
inline constexpr char kCliInfoYear[] = "Year: %s";
inline constexpr char kCliInfoGenre[] = "Genre: %s";
inline constexpr char kCliInfoComment[] = "Comment: %s";
// Track number, then title: 3 and "Intro" give "03  Intro".
inline constexpr char kCliInfoTrack[] = "%02d  %s";
inline constexpr char kCliSynopsisQuery[] =
    "query [--device N | --image FILE] [--source musicbrainz|cddb|all] [--server HOST[:PORT]] [--choose K]";
inline constexpr char kCliSummaryQuery[] = "look the disc up on MusicBrainz and the cddb server and keep what the chosen match names";
inline constexpr char kCliQueryUsage[] =
    "usage: query [--device N | --image FILE] [--source musicbrainz|cddb|all] [--server HOST[:PORT]] [--choose K]";
inline constexpr char kCliSourceValue[] = "--source takes musicbrainz, cddb or all, not '%s'";
// number, artist, album, then the details known of the release
inline constexpr char kCliMusicBrainzCandidate[] = "%d  musicbrainz  %s / %s  (%s)";
// Disc position, then disc count: 2 and 3 give "disc 2 of 3". Together with the track-count text
// below, it supplies details for the candidate line's parentheses.
inline constexpr char kCliMusicBrainzDiscOf[] = "disc %d of %d";
inline constexpr char kCliMusicBrainzTracks[] = "%d tracks";
inline constexpr char kCliMusicBrainzSubmit[] = "MusicBrainz does not know this disc; add it at %s";
inline constexpr char kCliSynopsisSubmit[] = "submit [--device N | --image FILE] [--genre CATEGORY] [--server HOST[:PORT]]";
inline constexpr char kCliSummarySubmit[] = "submit the disc's texts to the cddb server";
inline constexpr char kCliSubmitUsage[] =
    "usage: submit [--device N | --image FILE] [--genre CATEGORY] [--server HOST[:PORT]]";
inline constexpr char kCliServerValue[] = "--server takes HOST or HOST:PORT, not '%s'";
inline constexpr char kCliChooseValue[] = "--choose takes a candidate number from 1, not '%s'";
// The number asked for, then the count found: --choose 4 with three candidates gives "there is no
// candidate 4 (3 found)".
inline constexpr char kCliNoSuchCandidate[] = "there is no candidate %d (%d found)";
inline constexpr char kCliCandidate[] = "%d  %s  %s / %s";  // number, category, artist, album
// Lists the eleven categories accepted; %s takes the rejected value.
inline constexpr char kCliGenreValue[] = "--genre takes one of blues classical country data folk jazz misc newage reggae rock soundtrack, not '%s'";
inline constexpr char kCliSubmitted[] = "Successfully Submitted. Thanks. Your CD information will be available soon.";
inline constexpr char kCliSynopsisPlay[] = "play [--device N | --image FILE] [--tracks LIST] [--playback digital|drive]";
// The keys in parentheses are the ones the play command answers to while playing.
inline constexpr char kCliSummaryPlay[] = "play the checked tracks (Space pause, n next, p previous, q stop)";
inline constexpr char kCliPlayUsage[] =
    "usage: play [--device N | --image FILE] [--tracks LIST] [--playback digital|drive]";
inline constexpr char kCliNothingPlays[] = "nothing plays: the drive or the sound output did not start";
inline constexpr char kCliSynopsisEject[] = "eject [--device N | --image FILE]";
inline constexpr char kCliSummaryEject[] = "save the disc's texts and eject it";
inline constexpr char kCliEjectUsage[] = "usage: eject [--device N | --image FILE]";
inline constexpr char kCliSynopsisCdPlayerIni[] = "cdplayer-ini import|export [--device N | --image FILE]";
inline constexpr char kCliSummaryCdPlayerIni[] = "exchange the disc's titles with cdplayer.ini";
inline constexpr char kCliCdPlayerIniUsage[] = "usage: cdplayer-ini import|export [--device N | --image FILE]";
// Section name, then file path.
inline constexpr char kCliCdPlayerIniExported[] = "exported to section [%s] of %s";
inline constexpr char kCliSettingsArguments[] = "settings takes no arguments";
inline constexpr char kCliSynopsisVolume[] = "volume [VALUE]";
inline constexpr char kCliSummaryVolume[] = "print the master volume, or set it to VALUE";
inline constexpr char kCliVolumeUsage[] = "usage: volume [VALUE]";
inline constexpr char kCliVolumeNotNumber[] = "volume takes a whole number, not '%s'";
// Three %ld conversions, so the volume, minimum and maximum must each be passed as a long. With
// 40, 0 and 100 it reads "volume 40 (0 .. 100)".
inline constexpr char kCliVolume[] = "volume %ld (%ld .. %ld)";  // volume, minimum, maximum
// The same three longs in the same order, for a requested value outside the printed range.
inline constexpr char kCliVolumeOutOfRange[] = "volume %ld lies outside the master volume's range %ld .. %ld";
// Names the mixer and the two elements tried, as part of the text.
inline constexpr char kCliNoMasterVolume[] =
    "there is no master volume control (ALSA's default mixer, element Master or PCM, could not be opened)";
// The same fourteen rates as the MP3 encode table, from 32 to 320.
inline constexpr char kCliBitrateValues[] = "--bitrate takes one of 32 40 48 56 64 80 96 112 128 160 192 224 256 320";
inline constexpr char kCliVbrValues[] = "--vbr takes a quality from 0 (best) to 8";
inline constexpr char kCliEncodeUnknownOption[] = "encode-mp3: unknown option or missing value '%s'";
inline constexpr char kCliEncodeNeedsFiles[] = "encode-mp3 needs at least one WAV file";
inline constexpr char kCliQualityValues[] = "--quality takes a quality from 1 (smallest) to 100 (best)";
inline constexpr char kCliEncodeOggUnknownOption[] = "encode-ogg: unknown option or missing value '%s'";
inline constexpr char kCliEncodeOggNeedsFiles[] = "encode-ogg needs at least one WAV file";
inline constexpr char kCliLevelValues[] = "--level takes a compression level from 0 (fastest) to 8 (smallest)";
inline constexpr char kCliEncodeFlacUnknownOption[] = "encode-flac: unknown option or missing value '%s'";
inline constexpr char kCliEncodeFlacNeedsFiles[] = "encode-flac needs at least one WAV file";
inline constexpr char kCliOpusBitrateValues[] = "--bitrate takes a bit rate from 6 to 510 kbit/s";
inline constexpr char kCliEncodeOpusUnknownOption[] = "encode-opus: unknown option or missing value '%s'";
inline constexpr char kCliEncodeOpusNeedsFiles[] = "encode-opus needs at least one WAV file";
inline constexpr char kCliDecodeUnknownOption[] = "decode: unknown option or missing value '%s'";
inline constexpr char kCliDecodeNeedsFiles[] = "decode needs at least one MP3, FLAC, Ogg Vorbis or Opus file";
inline constexpr char kCliRatioValues[] = "--ratio takes a percentage from 1 to 100";
// 0 asks for one job per core; any other value outside 1 to 64 draws this text.
inline constexpr char kCliJobsValues[] = "--jobs takes a number of jobs at once from 1 to 64, or 0 for one per core";
inline constexpr char kCliNormalizeUnknownOption[] = "normalize: unknown option '%s'";
inline constexpr char kCliNormalizeNeedsFiles[] = "normalize needs at least one WAV file";
inline constexpr char kCliReplayGainUnknownOption[] = "replaygain: unknown option '%s'";
inline constexpr char kCliReplayGainNeedsFiles[] = "replaygain needs at least one MP3, FLAC, Ogg Vorbis or Opus file";
inline constexpr char kCliReplayGainRefused[] = "replaygain: %s: %s";  // the file, why
// %zu takes a size_t count: 12 gives "replaygain: measuring 12 files ...".
inline constexpr char kCliReplayGainMeasuring[] = "replaygain: measuring %zu files ...";
inline constexpr char kCliReplayGainNothingWritten[] = "replaygain: no file was changed";
inline constexpr char kCliReplayGainNotWritten[] = "replaygain: %s: the tags were not written: %s";
// This line and the album line below end with their own \n, unlike most texts here. The gain and
// peak arrive as preformatted strings.
inline constexpr char kCliReplayGainTrack[] = "%s: gain %s, peak %s\n";  // the file, its gain and peak
inline constexpr char kCliReplayGainAlbum[] = "album: gain %s, peak %s\n";
// Three lines. The continuation lines start with eleven blanks, the width of "usage: rip ", so
// their options align under the first line's.
inline constexpr char kCliRipUsage[] =
    "usage: rip [--device N | --image FILE] [--tracks LIST] [--format mp3|wav|ogg|flac|opus] [--output DIR]\n"
    "           [--rule RULE] [--playlist FILE] [--artist TEXT] [--album TEXT] [--title N=TEXT]... [--secure]\n"
    "           [--jobs N] [--overwrite]";
// Two strings, the option and its value, quoted together: "--foo" and "bar" read "rip: unexpected
// '--foo bar'".
inline constexpr char kCliRipUnexpected[] = "rip: unexpected '%s %s'";
// %s takes the --tracks list as typed.
inline constexpr char kCliTracksNoAudio[] = "--tracks '%s' names no audio tracks of this disc";
inline constexpr char kCliPlaylistIsInput[] = "--playlist %s is a file of the disc image being ripped; nothing was ripped";
// %s takes the file that lists the doubtful tracks. By kCliExitStatuses, this case ends the
// command with status 1, and the files are kept.
inline constexpr char kCliRipDoubtful[] = "some tracks have suspicious positions or sectors replaced by silence; see %s";

// WAV files
inline constexpr char kTemporaryWaveFile[] = "Temporary Wave File";

// MP3 encoding
inline constexpr char kNoEncodeDll[] = "No Encode library (liblame_enc.so) was found!";
inline constexpr char kCantLoadEncoder[] = "Cann't load Encoder! Use the old one.";
inline constexpr char kCantLoadOldEncoder[] = "Cann't load the old Encoder! Pls restart Sonvarek Maker";
inline constexpr char kDefaultCommentFormat[] = "%s (%s)";  // product name, home page
inline constexpr char kUnexpectedEndOfFile[] = "unexpected end of file";
inline constexpr char kTagUpdateFailed[] = "the ID3v2 tag could not be written whole";
inline constexpr char kVbrHeaderFailed[] = "the VBR header could not be written";

// ReplayGain tags
inline constexpr char kReplayGainNotAFile[] = "not a regular file";
// The ReplayGain reasons fill the second %s of kCliReplayGainRefused or kCliReplayGainNotWritten,
// after the file name.
inline constexpr char kReplayGainTagsNotWritten[] = "the file's tags could not be read or written";
inline constexpr char kReplayGainWavFile[] = "a WAV file carries no ReplayGain tags";
inline constexpr char kReplayGainOtherOgg[] = "an Ogg stream of neither Vorbis, FLAC nor Opus";
inline constexpr char kReplayGainSilent[] = "none (silence)";
inline constexpr char kReplayGainNotMeasured[] = "its loudness could not be measured";

// CD-ROM access
inline constexpr char kErrorInitializeCdromNative[] = "Error while initialize CD-ROM under Linux (SG_IO on /dev/sr*).";
// The second of two CD-ROM start-up errors. It names the sg driver and its /dev/sg* nodes, where
// the first names SG_IO on /dev/sr*.
inline constexpr char kErrorInitializeCdromAspi[] =
    "Error while initialize CD-ROM. Please make sure the SCSI generic driver (sg, /dev/sg*) has been correctly setup.";
// kOptionsPreviewStatusText shows the result, with "/dev/sr0" in place of %s.
inline constexpr char kDeviceStatusFormat[] = "Device: %s";
// A unit in the drive box and the Unit list: where it is (in place of a drive letter),
// then vendor and model.
inline constexpr char kUnitLabelFormat[] = "%s  %s";
inline constexpr char kNoCdromFound[] = "No CDROM found!";
// 99:59:74 is minutes, seconds and frames, at 75 frames a second with 74 the last frame: (99 × 60
// + 59) × 75 + 74 = 449999 frames. %s takes the value from the sheet that goes past it.
inline constexpr char kCueTimePastLongestDisc[] = "'%s' runs the disc past 99:59:74, the longest a CD can be";
inline constexpr char kImagePastLongestDisc[] = "the disc image runs past 99:59:74, the longest a CD can be";
// Both player texts keep a blank before the colon; %s takes what is playing or paused.
inline constexpr char kPlayingFormat[] = "Playing : %s";
inline constexpr char kPausedFormat[] = "Paused : %s";
inline constexpr char kHighlightTrackToPlay[] = "Please highlight a track to play it.";
inline constexpr char kNoSoundOutput[] = "No sound output: %s";
// %u takes the sector number as an unsigned int.
inline constexpr char kPlaybackReadError[] = "Sector %u could not be read; it plays as silence";
inline constexpr char kPleaseInsertAnAudioCd[] = "Please Insert An Audio CD!";
// The drive types of setting DeviceType, in index order (the CD-ROM page's Type list).
inline constexpr const char* kDriveTypeNames[] = {"GENERIC", "TOSHIBA", "IBM",     "NEC",     "DEC",  "KODAK",
                                                  "RICOH",   "HP",      "PHILIPS", "PLEXTOR", "SONY", "YAMAHA"};

// Disc images
inline constexpr char kCueLineError[] = "%s:%d: %s";  // CUE sheet path, line, what is wrong
// kCueLineError above takes path, line and message, so "disc.cue", 12 and kCueTrackBeforeFile give
// "disc.cue:12: TRACK before any FILE". This form leaves out the line, for faults of the whole
// sheet such as kCueNoTrack.
inline constexpr char kCueSheetError[] = "%s: %s";    // CUE sheet path, what is wrong
inline constexpr char kCueNotText[] = "not a text file";
inline constexpr char kCueUnterminatedQuote[] = "unterminated quoted text";
// %s takes the unknown command word; the message then goes into one of the two formats above.
inline constexpr char kCueUnknownCommand[] = "unknown command '%s'";
inline constexpr char kCueFileNeedsNameAndType[] = "FILE needs a file name and a type";
inline constexpr char kCueBigEndianFile[] = "big-endian (MOTOROLA) files are not supported";
// The two type texts differ in the list they give: only BINARY, or BINARY, WAVE and MP3.
inline constexpr char kCueFileTypeUnsupported[] = "file type '%s' is not supported (only BINARY)";
inline constexpr char kCueAudioFileTypeUnsupported[] = "file type '%s' is not supported (BINARY, WAVE, MP3)";
inline constexpr char kCueEmptyFileName[] = "FILE has an empty file name";
inline constexpr char kCueTrackBeforeFile[] = "TRACK before any FILE";
inline constexpr char kCueTrackNeedsNumberAndMode[] = "TRACK needs a number and a mode";
// %s takes the number as written in the sheet, so "0", "100" and "x" all land here.
inline constexpr char kCueTrackNumberRange[] = "track number '%s' is not 1 to 99";
// The new track as written, then the previous track as a number: "05" after 3 reads "track 05 does
// not follow track 3".
inline constexpr char kCueTrackOutOfOrder[] = "track %s does not follow track %d";
// 2352 bytes is a raw CD sector: 588 stereo samples × 2 channels × 2 bytes.
inline constexpr char kCueTrackModeUnsupported[] = "track mode '%s' is not supported (AUDIO, MODE1/2352, MODE2/2352)";
inline constexpr char kCueBeforeAnyTrack[] = "%s before any TRACK";  // INDEX, PREGAP, POSTGAP or FLAGS
inline constexpr char kCueIndexNeedsNumberAndTime[] = "INDEX needs a number and a time";
// Index numbers run from 0 to 99, while track numbers start at 1.
inline constexpr char kCueIndexNumberRange[] = "index number '%s' is not 0 to 99";
// mm:ss:ff means minutes, seconds and frames, with 75 frames to the second and frames 00 to 74.
inline constexpr char kCueNotATime[] = "'%s' is not a time mm:ss:ff";
inline constexpr char kCueIndexOutOfOrder[] = "INDEX %s is out of order";
inline constexpr char kCueIndexGoesBack[] = "INDEX %s lies before the previous index";
inline constexpr char kCueGapNeedsTime[] = "%s needs a time";  // PREGAP or POSTGAP
inline constexpr char kCuePregapAfterIndex[] = "PREGAP after an INDEX of its track";
inline constexpr char kCuePostgapBeforeIndex[] = "POSTGAP before an INDEX of its track";
inline constexpr char kCueUnknownFlag[] = "unknown flag '%s'";
// %d is the track's number; every track needs an INDEX 01 for the sheet to be accepted.
inline constexpr char kCueTrackWithoutIndex01[] = "track %d has no INDEX 01";
inline constexpr char kCueNoTrack[] = "no TRACK in the sheet";
inline constexpr char kCueCantOpen[] = "cannot open the CUE sheet: %s";
inline constexpr char kCueTooLarge[] = "too large for a CUE sheet";
inline constexpr char kCueCantRead[] = "cannot read the CUE sheet: %s";
inline constexpr char kBinCantOpen[] = "cannot open '%s': %s";
inline constexpr char kBinUnreadable[] = "'%s' is unreadable";
// The size comes as a string (the second %s), so a size of any integer width can be formatted
// before it reaches this text. A 2353-byte file is one byte past a whole sector.
inline constexpr char kBinNotWholeSectors[] = "'%s' is %s bytes, not a whole number of 2352-byte sectors";
inline constexpr char kBinTooLarge[] = "'%s' is too large for a CD";
inline constexpr char kIndexBeyondFile[] = "the index lies beyond the end of '%s'";
inline constexpr char kBadSectorRangeUnreadable[] = "cannot read the bad sector range '%s'";
// Prefixes a message about the variable listed in kEnvironment; kFlakySectorsVariable does the
// same for its variable.
inline constexpr char kBadSectorsVariable[] = "SONVAREK_CD_BAD_SECTORS: %s";
inline constexpr char kUdevUnreachable[] = "cannot reach udev";
inline constexpr char kUdevCantWatch[] = "cannot watch udev for media changes";

// Disc identification, local disc database, cdplayer.ini
inline constexpr char kCannotOpenDbDirectory[] = "Cannot open directory %sdb.";
// Takes the destination, then the system's reason. kCannotOpenDbDirectory above runs its %s
// straight into "db", so the folder it gets must end with '/': "/x/" gives "Cannot open directory
// /x/db."
inline constexpr char kDiscCacheNotSaved[] = "The disc information could not be saved to %s: %s";
inline constexpr char kDiscCacheUnreadable[] = "%s could not be read whole, so the disc information was not saved over it";
// The cache and cdplayer.ini texts follow the settings texts' pattern: the not-regular form reads
// nothing, and the unreadable form writes nothing over the file.
inline constexpr char kDiscCacheNotRegular[] = "%s is not a regular file: the disc information in it was not read.";
inline constexpr char kErrorReadingVolumeId[] = "Error while reading CD volume ID";
inline constexpr char kCdPlayerIniNotSaved[] = "%s could not be written: %s";
inline constexpr char kCdPlayerIniUnreadable[] = "%s could not be read whole, so nothing was exported to it";
inline constexpr char kCdPlayerIniNotRegular[] = "%s is not a regular file: nothing was imported from it.";

// cddb transport, query and read, submission
inline constexpr char kCddbClientName[] = "Sonvarek 3.0";
inline constexpr char kCddbSubmittedVia[] = "Sonvarek_Maker 3.0";
inline constexpr char kCddbInitializing[] = "Initializing sockets...";
inline constexpr char kCddbConnectToServer[] = "Connect to server: %s ...";
// %d takes the socket error code; the doubled blank before '=' is kept as it stands.
inline constexpr char kCddbSocketError[] = "Socket error (code  = %d).";
inline constexpr char kCddbCannotResolve[] = "cannot resolve %s";  // the server's (or the proxy's) host
inline constexpr char kCddbSendingQuery[] = "Sending query command...";
inline constexpr char kCddbReceivingQuery[] = "Receiving query result...";
inline constexpr char kCddbProcessingQuery[] = "Processing query result...";
inline constexpr char kCddbRetrieveInfo[] = "Retrieve CD information...";
inline constexpr char kCddbSendingSubmit[] = "Sending submit command...";
// Server, then error code, the code passed as a string; the \n puts the code on its own line.
inline constexpr char kCddbSubmitError[] = "Error while submit to %s.\nError code = %s.";
inline constexpr char kCddbWaitingForResponse[] = "Waiting for response...";
inline constexpr char kCddbProcessSubmit[] = "Process submit result...";
inline constexpr char kCddbCancelled[] = "Cancelled.";
// 1 MiB is 1048576 bytes. An answer past that is not read at all, unlike the settings file, which
// is read up to that size.
inline constexpr char kCddbAnswerTooLarge[] = "The answer of %s is larger than 1 MiB; it was not read.";
// Server, then the time limit in seconds.
inline constexpr char kCddbAnswerOverdue[] = "The server %s did not finish its answer within %d seconds.";
inline constexpr char kCddbReadingToc[] = "Reading CD TOC...";

// MusicBrainz look-ups; the server is named as the user set it
inline constexpr char kMusicBrainzTimedOut[] = "MusicBrainz (%s) did not answer within %d seconds.";
inline constexpr char kMusicBrainzTooLarge[] = "The answer of MusicBrainz (%s) is larger than 1 MiB; it was not read.";
inline constexpr char kMusicBrainzRedirectLoop[] = "MusicBrainz (%s) sent too many redirects.";
inline constexpr char kMusicBrainzUnreachable[] = "Cannot reach MusicBrainz (%s): %s";
// Server as set, then the seconds to wait before trying again.
inline constexpr char kMusicBrainzBusy[] = "MusicBrainz (%s) is busy; try again in %d seconds.";
inline constexpr char kMusicBrainzStatus[] = "MusicBrainz (%s) answered with HTTP status %d.";
inline constexpr char kMusicBrainzLookingUp[] = "Looking the disc up on MusicBrainz...";
inline constexpr char kMusicBrainzOff[] = "MusicBrainz look-ups are off: no server is set.";
inline constexpr char kMusicBrainzGarbage[] = "MusicBrainz (%s) sent an answer that is not a disc look-up.";
inline constexpr char kCddbCancelQuerying[] = "Cancel CDDB Querying...";
inline constexpr char kCddbCancelSubmitting[] = "Cancel CDDB Submitting...";
inline constexpr char kCddbNoMatch[] = "Sorry! No matched disc was found!";
inline constexpr char kCddbFailedPrefix[] = "Failed: ";
inline constexpr char kCddbQueryingCaption[] = "Querying Freedb";
inline constexpr char kCddbSubmittingCaption[] = "Submitting to freedb";
// Two paragraphs separated by a blank line, made by "\n\n".
inline constexpr char kSubmitEmailMissing[] =
    "Please input your email address in the Freedb options page from menu \"Edit->Options...\".\n\n"
    "Rejected submissions are automatically returned via e-mail to this address with an explanation of the reason "
    "for the rejection. If successfully submitted, no notification will be sent.";
inline constexpr char kSubmitNeedsArtist[] = "Please input the CD's artist name.";
inline constexpr char kSubmitNeedsAlbum[] = "Please input the CD's album title.";
inline constexpr char kSubmitNeedsGenre[] = "Please select the CD's genre.";
// #%02d pads the track: 7 gives "Missing title for track #07."
inline constexpr char kSubmitMissingTitle[] = "Missing title for track #%02d.";
inline constexpr char kSubmitRetrievingGenres[] = "Retrieving Genre List Form CDDB...";
inline constexpr char kSubmitSucceeded[] = "Successfully Submitted. Thanks.";
inline constexpr char kSubmitAvailableSoon[] = "Your CD information will be available soon.";
inline constexpr char kSubmitFailed[] = "Submit Failed!";
inline constexpr char kSubmitUnknownError[] = "Unknown Error!";
inline constexpr char kSubmitNote[] = "Sent by Sonvarek Maker %s";  // the home page

// Track list
inline constexpr char kHighlightTrackItem[] = "Please highlight a track item to edit its information.";
inline constexpr char kTocCopiedToClipboard[] = "Successfully copy TOC to Clipboard";

// Desktop program: main window (menus, tool bar, player display)
// (main window texts)
inline constexpr char kMainWindowCaption[] = "Sonvarek Maker";
// Menu titles. Each & marks the access key, so "&File" shows as "File" with F as its key.
inline constexpr char kMenuFile[] = "&File";
inline constexpr char kMenuEdit[] = "&Edit";
inline constexpr char kMenuAction[] = "&Action";
inline constexpr char kMenuHelp[] = "&Help";
inline constexpr char kCommandEncodeMp3[] = "Encode  WAV to MP3...";
inline constexpr char kCommandEncodeOgg[] = "Encode  WAV to Ogg...";
inline constexpr char kCommandEncodeFlac[] = "Encode  WAV to FLAC...";
inline constexpr char kCommandEncodeOpus[] = "Encode  WAV to Opus...";
inline constexpr char kCommandDecode[] = "Decode  Audio Files to WAV...";
inline constexpr char kCommandNormalize[] = "Normalize WAV Files...";
inline constexpr char kCommandImportCdPlayerIni[] = "Import form cdplayer.ini";
inline constexpr char kCommandExportCdPlayerIni[] = "Export to cdplayer.ini";
inline constexpr char kCommandDefaultPlayer[] = "Default MP3 Player";
inline constexpr char kCommandViewLog[] = "View Log...";
inline constexpr char kCommandEject[] = "Eject CD";
inline constexpr char kCommandExit[] = "Exit";
inline constexpr char kCommandTrackInfo[] = "Track Info...";
inline constexpr char kCommandDiscInfo[] = "Disc Info...";
inline constexpr char kCommandSelectAll[] = "Select All";
inline constexpr char kCommandSelectNone[] = "Select None";
inline constexpr char kCommandInvertSelection[] = "Invert Selection";
inline constexpr char kCommandUpperCase[] = "Upper Case";
inline constexpr char kCommandLowerCase[] = "Lower Case";
inline constexpr char kCommandCapitalize[] = "Capitalize";
inline constexpr char kCommandCopyToClipboard[] = "Copy to Clipboard";
inline constexpr char kCommandOptions[] = "Options...";
inline constexpr char kCommandExtract[] = "Extract...";
inline constexpr char kCommandOpenOutputFolder[] = "Open Output Folder";
inline constexpr char kCommandRefreshToc[] = "Refresh TOC";
inline constexpr char kCommandQuery[] = "Query Freedb...";
inline constexpr char kCommandSubmit[] = "Submit to Freedb...";
inline constexpr char kCommandPlaySelected[] = "Play Selected Tracks";
inline constexpr char kCommandPlayHighlighted[] = "Play Highlighted Track";
inline constexpr char kCommandStop[] = "Stop";
inline constexpr char kCommandPreviousTrack[] = "Previous Track";
inline constexpr char kCommandNextTrack[] = "Next Track";
inline constexpr char kCommandVolumeControl[] = "Volume Control";
inline constexpr char kCommandContents[] = "Contents";
inline constexpr char kCommandHomePage[] = "Sonvarek Maker Home Page";
inline constexpr char kCommandAbout[] = "About Sonvarek Maker...";
inline constexpr char kCommandMoveFirst[] = "Move First";
inline constexpr char kCommandMoveUp[] = "Move Up";
inline constexpr char kCommandMoveDown[] = "Move Down";
inline constexpr char kCommandMoveLast[] = "Move Last";
inline constexpr char kCommandPause[] = "Pause";
inline constexpr char kStatusEncodeMp3[] = "Encode wave file(s) into MP3";
inline constexpr char kStatusImportCdPlayerIni[] = "Import disc info from cdplayer.ini";
inline constexpr char kStatusExportCdPlayerIni[] = "Export disc info to cdplayer.ini";
inline constexpr char kStatusDefaultPlayer[] = "Open the default MP3 player";
inline constexpr char kStatusViewLog[] = "View log";
inline constexpr char kStatusEject[] = "Eject CD from CD-ROM";
inline constexpr char kStatusExit[] = "Exit Sonvarek Maker";
inline constexpr char kStatusTrackInfo[] = "Track information of highlighted track";
inline constexpr char kStatusDiscInfo[] = "Disc information";
inline constexpr char kStatusSelectAll[] = "Select all tracks";
inline constexpr char kStatusSelectNone[] = "Select none track";
inline constexpr char kStatusInvertSelection[] = "Invert track selection";
inline constexpr char kStatusCopyToClipboard[] = "Copy CD TOC to clipboard";
inline constexpr char kStatusOptions[] = "Change options";
inline constexpr char kStatusExtract[] = "Extract audio data from CD and encode to MP3";
inline constexpr char kStatusOpenOutputFolder[] = "Open destination output folder";
inline constexpr char kStatusRefreshToc[] = "Rescan CD-ROM";
inline constexpr char kStatusQuery[] = "Query disc information from Freedb";
inline constexpr char kStatusSubmit[] = "Submit your disc information to Freedb";
inline constexpr char kStatusPlaySelected[] = "Play selected CD tracks";
inline constexpr char kStatusPlayHighlighted[] = "Play the highlighted track";
inline constexpr char kStatusPause[] = "Pause or resume playing CD audio";
inline constexpr char kStatusStop[] = "Stop playing CD audio";
inline constexpr char kStatusPreviousTrack[] = "Play previous selected track";
inline constexpr char kStatusNextTrack[] = "Play next selected track";
inline constexpr char kStatusVolumeControl[] = "Open volume control application";
inline constexpr char kStatusContents[] = "Display the help contents";
inline constexpr char kStatusHomePage[] = "Visit the Sonvarek Maker homepage";
inline constexpr char kStatusAbout[] = "Display version number and copyright notice";
inline constexpr char kContextExtract[] = "Extract ...";
inline constexpr char kContextPlay[] = "Play CDAudio";
inline constexpr char kContextEditTrackInfo[] = "&Edit Track Info";
inline constexpr char kTipOptions[] = "Options";
inline constexpr char kTipQuery[] = "Query Freedb";
inline constexpr char kTipPlayer[] = "MP3 Player";
inline constexpr char kTipOpenOutputFolder[] = "Open output folder";
inline constexpr char kTipExit[] = "Exit";
inline constexpr char kTipTrackInfo[] = "Track Info";
inline constexpr char kTipExtract[] = "Extract";
inline constexpr char kTipHomePage[] = "Sonvarek Maker Home Page";
inline constexpr char kTipPreviousTrack[] = "Previous track";
inline constexpr char kTipPlay[] = "Play";
inline constexpr char kTipPause[] = "Pause";
inline constexpr char kTipStop[] = "Stop playing";
inline constexpr char kTipEject[] = "Eject";
inline constexpr char kTipNextTrack[] = "Next track";
inline constexpr char kTipMinimize[] = "Minimize";
inline constexpr char kTipSeek[] = "Seek in the current track";
inline constexpr char kTipVolume[] = "Change volume";
// Four column headings, as many as the four widths in WindowGeometry::columnWidths.
inline constexpr char kColumnNumber[] = "No.";
inline constexpr char kColumnTitle[] = "Title";
inline constexpr char kColumnLength[] = "Length";
inline constexpr char kColumnSize[] = "Size";
// "%02d" pads the track number: 7 gives "07".
inline constexpr char kTrackNumberFormat[] = "%02d";
inline constexpr char kDriveLabel[] = "&Drive:";
inline constexpr char kNoCdAvailable[] = "No CD available!";
// The \n splits the text into two lines; the second points to the options dialog.
inline constexpr char kNoDefaultMp3Player[] = "Can't find default MP3 player!\nPlease specify MP3 player from menu \"Edit->Options\".";
// %s sits on its own line, after a newline and one blank.
inline constexpr char kDefaultMp3PlayerFailed[] =
    "Failed to launch default MP3 player:\n %s\nPlease specify MP3 player from menu \"Edit->Options\".";
// Folder, then the system's reason.
inline constexpr char kCantOpenOutputFolder[] = "The output folder %s could not be opened: %s";
inline constexpr char kCantOpenHelp[] = "The manual %s could not be opened.";
inline constexpr char kCantOpenHomePage[] = "The home page %s could not be opened.";
inline constexpr char kFileDialogEncodeMp3[] = "Encode WAV to MP3";
inline constexpr char kFileDialogEncodeOgg[] = "Encode WAV to OGG";
inline constexpr char kFileDialogEncodeFlac[] = "Encode WAV to FLAC";
inline constexpr char kFileDialogEncodeOpus[] = "Encode WAV to Opus";
inline constexpr char kFileDialogDecode[] = "Decode Audio Files to WAV";
inline constexpr char kFileDialogNormalize[] = "Normalize WAV Files";
inline constexpr char kFileFilterWave[] = "Wave files(*.wav)";
// The names offered for decoding; the decoder itself goes by the content.
inline constexpr char kFileFilterDecoded[] = "Audio files(*.mp3 *.mp2 *.flac *.ogg *.oga *.opus)";
inline constexpr char kFileFilterAll[] = "All files(*)";
inline constexpr char kFileDialogOptionsHint[] = "Click this button to change default settings -->";
inline constexpr char kAboutCaption[] = "About Sonvarek Maker";
// Takes seven values in order: the program's version string, the encoder library's major and minor
// numbers, libmp3lame's major and minor numbers, then the link's target and text. Each %02d pads a
// minor number, so 3 and 5 read "3.05". The text is HTML markup.
inline constexpr char kAboutText[] =
    "<h3>Sonvarek Maker %s</h3><p>Audio CD ripper and audio converter.</p>"
    "<p>MP3 encoder library %d.%02d (libmp3lame %d.%02d)</p><p><a href=\"%s\">%s</a></p>"
    "<p>Copyright &copy; 2026 the Sonvarek Maker developers.</p>";
inline constexpr char kAboutNoEncoder[] = "no MP3 encoder library loaded";
inline constexpr char kGuiUsageHead[] = "Usage: sonvarek-maker [--home DIR] [--rip] [FILE...]\n\n";
// Three lines, each ending in \n, printed after kGuiUsageHead.
inline constexpr char kGuiDescription[] =
    "The desktop program: rips audio CDs to MP3, Ogg Vorbis, FLAC, Opus or WAV files, converts files, plays CDs.\n"
    "WAV files given are encoded to MP3; MP3, MP2, FLAC, Ogg Vorbis and Opus files are decoded to WAV.\n"
    "Disc images (CUE sheets) listed in $SONVAREK_CD_IMAGE appear as drives.\n";
inline constexpr char kGuiNotAudioFile[] =
    "%s is neither a WAV file nor an MP3, MP2, FLAC, Ogg Vorbis or Opus file, so it is left alone.";
// Four entries for the desktop program's --help, built like the command-line tables.
inline constexpr CliOptionText kGuiOptions[] = {
    {"--home DIR", "keep Settings.ini, db/ and cdplayer.ini in DIR"},
    {"--rip", "rip every audio track of the inserted disc once the window is up"},
    {"--help", "show this help"},
    {"--version", "show the version"},
};
// Same layout as kCliVersion, with the desktop program's name.
inline constexpr char kGuiVersion[] = "sonvarek-maker (%s) %s";

// Desktop program: batch window and log window
// (batch and log window texts)
inline constexpr char kLogWindowCaption[] = "Sonvarek Maker Log";
inline constexpr char kLogClearButton[] = "&Clear";
inline constexpr char kOkButton[] = "&OK";
// Holds the description with the pattern in parentheses and no '|' separators, unlike
// kPlaylistFilter.
inline constexpr char kPlaylistFilterQt[] = "Play List File(*.m3u)";
inline constexpr char kCantOpenFolderAfterRip[] = "The output folder %s could not be opened: %s";
// Names xdg-open and its package, which is the program used to open folders.
inline constexpr char kNoFolderOpener[] = "No program to open folders was found: xdg-open (package xdg-utils) is not installed.";

// Desktop program: freedb dialogs
// (freedb dialog texts)
inline constexpr char kCddbOkButton[] = "OK";
inline constexpr char kCddbCancelButton[] = "Cancel";
inline constexpr char kSubmitCancelButton[] = "&Cancel";
inline constexpr char kSubmitCloseButton[] = "&Close";
inline constexpr char kCandidateColumnNumber[] = "No.";
inline constexpr char kCandidateColumnArtist[] = "Artist";
inline constexpr char kCandidateColumnAlbum[] = "Album";
inline constexpr char kSubmitArtistLabel[] = "&Artist:";
inline constexpr char kSubmitAlbumLabel[] = "A&lbum:";
inline constexpr char kSubmitGenreLabel[] = "Genre:";
inline constexpr char kSubmitRevisionLabel[] = "Revision:";
inline constexpr char kSubmitButton[] = "&Submit";
inline constexpr char kSubmitTitleColumn[] = "Title";

// Options sheet and information dialogs
inline constexpr char kDialogTitleFont[] = "Verana";
// The sheet's tree, in the order of sonvarek::OptionsPage.
inline constexpr const char* kOptionsPageNames[] = {"Output", "MP3",        "Ogg Vorbis", "FLAC",     "Opus",
                                                    "Freedb", "CD-ROM",     "Appearance", "Misc. #1", "Misc. #2"};
inline constexpr char kOptionsCannotCreateDirectory[] = "Cannot create directory  %s: %s";  // folder, the system's reason
// Minimum, then maximum: 1 and 64 give "Please enter an integer between 1 and 64."
inline constexpr char kOptionsIntegerRange[] = "Please enter an integer between %d and %d.";
inline constexpr char kOptionsFolderNotAbsolute[] = "Please enter a full path that starts with /.";
// %d takes the limit in characters.
inline constexpr char kOptionsTooManyCharacters[] = "Please enter no more than %d characters.";
inline constexpr char kOptionsOutputFolderLabel[] = "Select a directory to store your MP3 songs and wave files:";
inline constexpr char kOptionsBrowseButton[] = "...";
inline constexpr char kOptionsChooseOutputFolder[] = "Choose the output folder";
inline constexpr char kOptionsNamingRuleLabel[] = "Filename format:";
// The naming rule box's presets, in list order.
inline constexpr const char* kOptionsNamingRulePresets[] = {
    "<title>", "<number>-<title>", "<number>-<artist>-<title>", "<number>-<artist>-<album>-<title>",
    "<artist>-<title>", "<artist>-<album>-<title>", "<artist>\\<title>", "<artist>\\<number>-<title>",
    "<artist>\\<album>\\<title>", "<artist>\\<album>\\<number>-<title>"};
inline constexpr char kOptionsOutputFormatLabel[] = "Output Format";
// Five formats in the order MP3, WAV, Ogg, FLAC, Opus, the same order as rip's --format list.
inline constexpr const char* kOptionsOutputFormats[] = {"MP3 Files(*.MP3)", "Wave files(*.wav)", "Ogg Vorbis(*.ogg)",
                                                        "FLAC(*.flac)", "Opus(*.opus)"};
inline constexpr char kOptionsNormalizeTo[] = "Normalize to ";
inline constexpr char kOptionsPercent[] = "%";
inline constexpr char kOptionsEncoderEngineLabel[] = "&Encoder Engine:";
inline constexpr const char* kOptionsEncoderEngines[] = {"liblame_enc.so"};
inline constexpr char kOptionsMinBitRateLabel[] = "Min. &Bitrate:";
inline constexpr char kOptionsMaxBitRateLabel[] = "&Max. Bitrate:";
// Fourteen rates, index 0 for 32 kbit/s through index 13 for 320 kbit/s, the same values as
// kCliBitrateValues.
inline constexpr const char* kOptionsBitRates[] = {" 32  kbit/s", " 40  kbit/s", " 48  kbit/s", " 56  kbit/s",
                                                   " 64  kbit/s", " 80  kbit/s", " 96  kbit/s", "112 kbit/s",
                                                   "128 kbit/s",  "160 kbit/s",  "192 kbit/s",  "224 kbit/s",
                                                   "256 kbit/s",  "320 kbit/s"};
inline constexpr char kOptionsMpegQualityLabel[] = "MPEG &Quality:";
// Four entries in list order, which is not sorted by quality.
inline constexpr const char* kOptionsMpegQualities[] = {"Normal Quality", "Low Quality", "High Quality",
                                                        "Voice Quality"};
inline constexpr char kOptionsVbrQualityLabel[] = "VB&R Quality:";
// The stored quality itself (0 best), as the command line's --vbr and the rip log give it.
inline constexpr const char* kOptionsVbrQualities[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
// The trailing blank after "VBR" is part of the text.
inline constexpr char kOptionsEnableVbr[] = "Enable &VBR ";
inline constexpr char kOptionsWriteVbrHeader[] = "Write VBR Header";
inline constexpr char kOptionsStereoModeLabel[] = "Stereo Mode:";
// Three stereo modes in index order.
inline constexpr const char* kOptionsStereoModes[] = {"Stereo", "Joint Stereo", "Dual Channel"};
inline constexpr char kOptionsEnableId3v1[] = "&Enable ID3V1";
inline constexpr char kOptionsEnableId3v2[] = "Enable ID3V2";
inline constexpr char kOptionsAdvancedButton[] = "&Advanced...";
inline constexpr char kOptionsAdvancedCaption[] = " Advanced";
inline constexpr char kOptionsCopyrightBit[] = "Set &Copyright Bit";
inline constexpr char kOptionsOriginalBit[] = "Set O&riginal Bit";
inline constexpr char kOptionsPrivateBit[] = "Set &Private Bit";
inline constexpr char kOptionsOggQualityLabel[] = "Quality Coeffcient:";
inline constexpr char kOptionsOggLow[] = "Low";
inline constexpr char kOptionsOggHigh[] = "High";
inline constexpr char kOptionsOggCommentsLabel[] = "Add the following fields to the output Ogg vorbis file's comment:";
// In the order of Settings::OggComment.
inline constexpr const char* kOptionsOggComments[] = {"Title",    "Artist",       "Album",     "Year",
                                                      "Genre",    "Comment",      "Composer",  "Orig. Artist",
                                                      "Copyright", "URL",         "Encoded By", "Track No."};
inline constexpr char kOptionsFlacLevelLabel[] = "Compression &level:";
inline constexpr char kOptionsFlacFast[] = "Fast";
inline constexpr char kOptionsFlacSmall[] = "Small";
inline constexpr char kOptionsFlacVerify[] = "&Verify while encoding";
inline constexpr char kOptionsFlacNote[] =
    "FLAC keeps every sample of the source. A higher level makes smaller files and takes longer to encode; "
    "every level decodes equally fast. Verifying decodes each file as it is made and compares it with the source.";
inline constexpr char kOptionsOpusBitrateLabel[] = "&Bitrate:";
inline constexpr char kOptionsKbitSuffix[] = " kbit/s";
// Opus output is resampled from 44.1 kHz to 48 kHz, as the first sentence says.
inline constexpr char kOptionsOpusNote[] =
    "Opus files play at 48 kHz; the 44.1 kHz source is resampled while encoding. "
    "Around 128 kbit/s most listeners hear no difference from the CD.";
inline constexpr char kOptionsServerLabel[] = "Freedb Server:";
// The port must be 1 to 65535, the 16-bit port range without 0.
inline constexpr char kOptionsServerForm[] = "Please enter the server as HOST or HOST:PORT, with a port between 1 and 65535.";
inline constexpr char kOptionsQueryScriptLabel[] = "Query Script:";
inline constexpr char kOptionsSubmitScriptLabel[] = "Submit Script:";
inline constexpr char kOptionsEmailLabel[] = "Email:";
inline constexpr char kOptionsUseProxy[] = "Use Proxy";
inline constexpr char kOptionsProxyServerLabel[] = "Proxy Server:";
inline constexpr char kOptionsProxyPortLabel[] = "Port:";
inline constexpr char kOptionsProxyAuthorization[] = "Authorization:";
inline constexpr char kOptionsProxyNameLabel[] = "Name:";
inline constexpr char kOptionsProxyPasswordLabel[] = "Password:";
inline constexpr char kOptionsUnitLabel[] = "&Unit:";
inline constexpr char kOptionsDriveTypeLabel[] = "&Type:";
inline constexpr char kOptionsDeleteSilence[] = "&Delete silence automatically";
inline constexpr char kOptionsLeadingFramesLabel[] = "&Leading silent frames:";
inline constexpr char kOptionsTrailingFramesLabel[] = "&Trailing silent frames:";
inline constexpr char kOptionsDisableAutoPlay[] = "Disable CD &auto play when running";
inline constexpr char kOptionsRetryTimesLabel[] = "&Retry times when error:";
inline constexpr char kOptionsBufferSizeLabel[] = "Read &Buffer size(frames):";
inline constexpr char kOptionsSkipErrors[] = "Continue ripping if error sectors";
inline constexpr char kOptionsPlaybackLabel[] = "&Play CD audio:";
// In the order of the PlaybackOutput values.
inline constexpr const char* kOptionsPlaybackOutputs[] = {"Digitally, through the sound system",
                                                          "Through the drive's own audio output"};
inline constexpr char kOptionsTextColor[] = "&Text";
inline constexpr char kOptionsHighlightedTextColor[] = "&Highlighted Text";
inline constexpr char kOptionsTextShadowColor[] = "Text Sh&adow";
inline constexpr char kOptionsStatusLineColor[] = "&Status Line";
inline constexpr char kOptionsBackgroundColor[] = "&Background";
inline constexpr char kOptionsDrawTextShadow[] = "Text Shado&w";
inline constexpr char kOptionsSetDefaultColors[] = "Set &Default";
inline constexpr char kOptionsPreviewLabel[] = "Preview";
// The preview lines use the "%02d  %s" layout of kCliInfoTrack and kRunningJobLabel: "01  Track
// 1".
inline constexpr char kOptionsPreviewText[] = "01  Track 1";
inline constexpr char kOptionsPreviewHighlightedText[] = "02  Track 2";
// Laid out as kDeviceStatusFormat, with "/dev/sr0".
inline constexpr char kOptionsPreviewStatusText[] = "Device: /dev/sr0";
inline constexpr char kOptionsPlayerLabel[] = "Specify MP3 player, blank for default:";
inline constexpr char kOptionsChoosePlayer[] = "Choose the MP3 player";
inline constexpr char kOptionsPlayerFilter[] = "MP3 Player Program(*)";
inline constexpr char kOptionsPlayerParametersLabel[] = "Parameters for playing files:";
inline constexpr char kOptionsReplacingGroup[] = "Filename Character Replacing";
inline constexpr char kOptionsReplacingText[] =
    "A filename cannot contain any of the following characters. Please specify a replacement for each of them "
    "(and for the space):";
// The labels of the ten replacement edits, in the order of Settings::ReplaceStr.
inline constexpr const char* kOptionsReplacedCharacters[] = {"*", ":", "?", "\"", "|", "/", "\\", "<", ">", "SP"};
inline constexpr char kOptionsThreadPriorityLabel[] = "Ripping and encoding thread:";
// Five priorities from Lowest to Highest, in index order.
inline constexpr const char* kOptionsThreadPriorities[] = {"Lowest", "Below Normal", "Normal", "Above Normal",
                                                           "Highest"};
inline constexpr char kOptionsJobsAtOnceLabel[] = "&Jobs at once:";
inline constexpr char kOptionsJobsOnePerCore[] = "One per core";
inline constexpr char kOptionsJobsAtOnceNote[] =
    "How many tracks or files are encoded at the same time. 1 works on them one after the other. A rip still "
    "reads the disc one track after the other; the files are the same whatever the number.";
inline constexpr char kOptionsTemporaryFolderLabel[] = "Specify directory for temporary wave files:";
inline constexpr char kOptionsBrowserButton[] = "&Browser...";
inline constexpr char kOptionsChooseTemporaryFolder[] = "Choose the folder for temporary wave files";
inline constexpr char kOptionsAutoLoadCdPlayerIni[] = "Automatically load CD info from cdplayer.ini";
inline constexpr char kOptionsAutoSelectAll[] = "Automatically select all tracks when refreshing TOC";
inline constexpr char kOptionsOpenOutputFolder[] = "Open output folder after ripping";
inline constexpr char kOptionsForceGenericDriver[] = "Force to use the SCSI generic driver (sg)";
inline constexpr char kOptionsGaplessDecoding[] = "Remove encoder delay and padding from MP3 files (gapless)";
// #%02d pads the track: 3 gives "Track Information [#03]".
inline constexpr char kTrackInfoCaption[] = "Track Information [#%02d]";
inline constexpr char kTrackInfoTitleLabel[] = "Title:";
inline constexpr char kTrackInfoArtistLabel[] = "Artist:";
inline constexpr char kTrackInfoAlbumLabel[] = "Album:";
inline constexpr char kTrackInfoYearLabel[] = "Year:";
inline constexpr char kTrackInfoGenreLabel[] = "Genre:";
inline constexpr char kTrackInfoCommentLabel[] = "Comment:";
inline constexpr char kInfoComposerLabel[] = "Composer:";
inline constexpr char kInfoOrigArtistLabel[] = "Orig. Artist:";
inline constexpr char kInfoCopyrightLabel[] = "Copyright:";
inline constexpr char kInfoUrlLabel[] = "URL:";
inline constexpr char kInfoEncodedByLabel[] = "Encoded By:";
inline constexpr char kTrackInfoOkButton[] = "&OK";
inline constexpr char kTrackInfoCancelButton[] = "&Cancel";
inline constexpr char kTrackInfoMoreButton[] = "&More >>";
inline constexpr char kTrackInfoLessButton[] = "<< &Less";
inline constexpr char kTrackInfoPreviousButton[] = "&Previous";
inline constexpr char kTrackInfoNextButton[] = "&Next";
inline constexpr char kDiscInfoCaption[] = "Disc Info";
inline constexpr char kDiscInfoAlbumLabel[] = "Album &Title:";
inline constexpr char kDiscInfoArtistLabel[] = "&Artist:";
inline constexpr char kDiscInfoYearLabel[] = "&Year:";
inline constexpr char kDiscInfoGenreLabel[] = "&Genre:";
inline constexpr char kDiscInfoCommentLabel[] = "&Comment:";
// The volume id as a string, then the track count, on two lines; two blanks follow "Total
// Tracks:".
inline constexpr char kDiscInfoVolumeFormat[] = "Disc Volume ID: %s\nTotal Tracks:  %d";
inline constexpr char kDiscInfoOkButton[] = "OK";
inline constexpr char kDiscInfoCancelButton[] = "Cancel";
inline constexpr char kDiscInfoCopyToTracks[] = "Copy info to each track";

// Verified rips in the desktop program: the CD-ROM page's controls and the batch
// window's rip log.
inline constexpr char kOptionsReadOffsetLabel[] = "Read o&ffset:";
// Starts with a blank, so a number placed before it reads "6 samples".
inline constexpr char kOptionsSamplesSuffix[] = " samples";
inline constexpr char kOptionsSecureMode[] = "&Secure mode (test and copy)";
inline constexpr char kOptionsSecureRetriesLabel[] = "Retr&ies:";
inline constexpr char kOptionsAccurateRipServerHint[] = "Empty: no AccurateRip look-ups";
inline constexpr char kOptionsAccurateRipLookup[] = "Check rips with AccurateRip at:";
inline constexpr char kOptionsWriteRipLog[] = "Write a rip log and CUE sheet";
inline constexpr char kViewRipLogButton[] = "View &Rip Log...";
// %s completes the caption after "Rip Log - ".
inline constexpr char kRipLogCaption[] = "Rip Log - %s";
// Path, then the system's reason.
inline constexpr char kCantReadRipLog[] = "The rip log %s could not be read: %s";

// The verify command: existing rips checked against the AccurateRip database.
inline constexpr char kCliSynopsisVerify[] = "verify [--device N | --image FILE] WAVFILE...";
inline constexpr char kCliSummaryVerify[] = "check rips of the disc's audio tracks against the AccurateRip database";
// One bare-argument entry: the WAV files, one per audio track in disc order.
inline constexpr CliOptionText kCliVerifyOptions[] = {
    {"WAVFILE...", "one 16-bit stereo 44100 Hz WAV file per audio track, in the disc's order from its first track"},
};
inline constexpr char kCliVerifyUsage[] = "usage: verify [--device N | --image FILE] WAVFILE...";
inline constexpr char kCliVerifyUnknownOption[] = "verify: unknown option '%s'";
inline constexpr char kCliVerifyNeedsFiles[] = "verify needs at least one WAV file";
// Files given, then audio tracks: 12 and 10 give "12 files given, but the disc has only 10 audio
// tracks".
inline constexpr char kCliVerifyTooManyFiles[] = "%d files given, but the disc has only %d audio tracks";
// %s takes the file that is not 16-bit PCM, stereo, 44100 Hz.
inline constexpr char kCliVerifyNotCdWav[] = "%s is not a WAV file of CD audio (16-bit PCM, stereo, 44100 Hz)";
inline constexpr char kCliVerifyCantRead[] = "%s cannot be read";
// A three-digit track count, then three ids of eight lowercase hex digits: 9 tracks start it
// "009-". kRipLogAccurateRipIds has the same layout.
inline constexpr char kCliVerifyDiscId[] = "AccurateRip disc id: %03d-%08x-%08x-%08x";
// %2d pads the track with a blank: 7 gives "Track  7". Both checksums use uppercase %08X, and %s
// takes the verdict.
inline constexpr char kCliVerifyTrack[] = "Track %2d  AccurateRip v1: %08X  v2: %08X  %s";

// AccurateRip verdicts and the database look-up
inline constexpr char kAccurateRipAccurate[] = "Accurately ripped (confidence %d) [%08X] (AR v%d)";
inline constexpr char kAccurateRipNotAccurate[] = "Not accurately ripped";
inline constexpr char kAccurateRipUserAgent[] = "Sonvarek Maker";
inline constexpr char kAccurateRipBadAddress[] = "The AccurateRip server address '%s' is not an http:// address.";
inline constexpr char kAccurateRipTimedOut[] = "The AccurateRip server %s did not answer in time.";
// Server, then the time limit in seconds.
inline constexpr char kAccurateRipOverdue[] = "The AccurateRip server %s did not finish its answer within %d seconds.";
inline constexpr char kAccurateRipUnreachable[] = "The AccurateRip server %s could not be reached: %s.";
// Server, then the HTTP status number.
inline constexpr char kAccurateRipStatus[] = "The AccurateRip server %s answered %d.";
inline constexpr char kAccurateRipMalformed[] = "The answer of the AccurateRip server %s is malformed.";
inline constexpr char kAccurateRipTooLarge[] = "The answer of the AccurateRip server %s is larger than 1 MiB; it was not read.";

// What the rip log says of the output format's settings.
inline constexpr char kRipLogPcm[] = "16-bit PCM, 44.1 kHz, stereo";
// %.2f takes a double: 0.5 gives "quality 0.50".
inline constexpr char kRipLogOggQuality[] = "quality %.2f";
inline constexpr char kRipLogFlacLevel[] = "compression level %d";
inline constexpr char kRipLogOpusBitrate[] = "%d kbit/s";
// The quality is an int and the maximum rate an unsigned int: 4 and 320 give "VBR quality 4, at
// most 320 kbit/s".
inline constexpr char kRipLogMp3Vbr[] = "VBR quality %d, at most %u kbit/s";
inline constexpr char kRipLogMp3Cbr[] = "%u kbit/s CBR";
// The rip's end: the verdict of each track for the batch window and the job log.
inline constexpr char kTrackVerdict[] = "Track %d: %s";
inline constexpr char kVerdictNotPresent[] = "Not present in database";
inline constexpr char kVerdictNotLookedUp[] = "Not looked up";
inline constexpr char kVerdictLookupCancelled[] = "The AccurateRip look-up was cancelled.";
// A file checked as a track's rip that holds more or fewer samples than the track.
inline constexpr char kVerdictLengthDiffers[] =
    "Not accurately ripped: length differs from the disc's track (%llu samples, the track has %llu)";

// Image drive test controls
inline constexpr char kFlakySectorsVariable[] = "SONVAREK_CD_FLAKY_SECTORS: %s";

// The rip log and the CUE sheet written next to a rip's files. The log's lines are
// pinned by tests and read by users' scripts: keep them as they stand.
inline constexpr char kRipLogHeading[] = "Sonvarek Maker %s rip log";
// The longest label here, "AccurateRip ids", has 15 characters, so every label fits the 17-column
// pad and values start in column 18. "Date" is followed by 13 blanks.
inline constexpr char kRipLogField[] = "%-17s%s";  // a label padded to one column, then its value
inline constexpr char kRipLogDateLabel[] = "Date";
inline constexpr char kRipLogDriveLabel[] = "Drive";
inline constexpr char kRipLogReadOffsetLabel[] = "Read offset";
// %+d prints the sign: 6 gives "+6 samples", and -1 with the singular form below gives "-1
// sample". The zero text below has no sign, where %+d would print "+0".
inline constexpr char kRipLogReadOffsetSamples[] = "%+d samples";
inline constexpr char kRipLogReadOffsetSample[] = "%+d sample";
inline constexpr char kRipLogNoReadOffset[] = "0 samples";
inline constexpr char kRipLogSecureModeLabel[] = "Secure mode";
inline constexpr char kRipLogSecureOff[] = "Off";
// A plural form with the count and a fixed singular form: 3 gives "Test and copy, 3 retries".
inline constexpr char kRipLogSecureRetries[] = "Test and copy, %d retries";
inline constexpr char kRipLogSecureRetry[] = "Test and copy, 1 retry";
inline constexpr char kRipLogSkipErrorsLabel[] = "Skip on error";
inline constexpr char kRipLogYes[] = "Yes";
inline constexpr char kRipLogNo[] = "No";
inline constexpr char kRipLogOutputLabel[] = "Output format";
// Output format, then its settings: "Ogg Vorbis" and "quality 0.50" give "Ogg Vorbis, quality
// 0.50".
inline constexpr char kRipLogOutputWithSettings[] = "%s, %s";
inline constexpr char kRipLogDiscLabel[] = "Disc";
// Two strings joined by " / ".
inline constexpr char kRipLogDisc[] = "%s / %s";
inline constexpr char kRipLogFreedbIdLabel[] = "Freedb id";
inline constexpr char kRipLogFreedbId[] = "%08x";
inline constexpr char kRipLogAccurateRipIdsLabel[] = "AccurateRip ids";
inline constexpr char kRipLogAccurateRipIds[] = "%03d-%08x-%08x-%08x";
inline constexpr char kRipLogTocHeading[] = "Table of contents";
inline constexpr char kRipLogTocColumns[] = "    Track     Start    Length  Start sector  End sector";
// The row's widths match the heading above: "    Track" and "    %5d" are 9 wide, "     Start" and
// "  %8s" are 10, "  Start sector" and "  %12u" are 14, and "  End sector" and "  %10u" are 12.
// The heading words therefore end over their values.
inline constexpr char kRipLogTocRow[] = "    %5d  %8s  %8s  %12u  %10u";
inline constexpr char kRipLogTocDataMark[] = "  Data";
// 4, 7 and 3 give "4:07.03". Only seconds and sectors are padded, and sectors run from 0 to 74.
inline constexpr char kRipLogTime[] = "%u:%02u.%02u";  // minutes:seconds.sectors
// %2d pads with a blank: 7 gives "Track  7".
inline constexpr char kRipLogTrackHeading[] = "Track %2d";
// The track's lines below its heading each start with four blanks, the same indent as the contents
// rows.
inline constexpr char kRipLogFileName[] = "    File name %s";
// %.1f, then %% for one percent sign: 97.3 gives "    Peak level 97.3 %".
inline constexpr char kRipLogPeakLevel[] = "    Peak level %.1f %%";
// Uppercase eight-digit hex, zero-padded: 0xABC gives "00000ABC".
inline constexpr char kRipLogCopyCrc[] = "    Copy CRC %08X";
inline constexpr char kRipLogTestCrc[] = "    Test CRC %08X";
inline constexpr char kRipLogCrcsDiffer[] = "    Test and copy CRCs differ";
inline constexpr char kRipLogAccurateRipV1[] = "    AccurateRip v1: %08X";
inline constexpr char kRipLogAccurateRipV2[] = "    AccurateRip v2: %08X";
inline constexpr char kRipLogVerdict[] = "    %s";
inline constexpr char kRipLogNotLookedUp[] = "Not looked up";
inline constexpr char kRipLogC2Used[] = "    C2 error pointers used";
// A single position or a range of two, the positions passed as preformatted strings; the silenced
// pair below splits the same way.
inline constexpr char kRipLogSuspiciousPosition[] = "    Suspicious position %s";
inline constexpr char kRipLogSuspiciousPositions[] = "    Suspicious positions %s - %s";
inline constexpr char kRipLogSilencedPosition[] = "    Replaced by silence %s";
inline constexpr char kRipLogSilencedPositions[] = "    Replaced by silence %s - %s";
// %s takes one of the kRipResults texts.
inline constexpr char kRipLogResult[] = "    Result %s";
// In the order of sonvarek::TrackRipResult.
inline constexpr const char* kRipResults[] = {"Not done", "OK", "Suspicious positions",
                                              "Unreadable sectors replaced by silence", "Failed", "Cancelled"};
inline constexpr char kRipAllAccurate[] = "All tracks accurately ripped";
inline constexpr char kRipErrorsOccurred[] = "Errors occurred";
// A plural form with %d and a fixed singular form, like the retries texts.
inline constexpr char kRipTracksNotVerified[] = "%d tracks not verified";
inline constexpr char kRipTrackNotVerified[] = "1 track not verified";
inline constexpr char kRipCueComment[] = "Sonvarek Maker %s";
inline constexpr char kRipLogDefaultStem[] = "Unknown album";  // the log's and sheet's name when the album has none
// Path, then the system's reason.
inline constexpr char kRipLogCantWrite[] = "%s could not be written: %s";

}  // namespace sonvarek::text
