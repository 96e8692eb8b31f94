// The site from a startup file or the command line.
#include "qxfile/site_choice.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qxfile/text.h"
#include "station/site_keywords.h"
#include "station/startup_words.h"

namespace qxfile {

namespace {

// Builds one site record in two layers: a startup file gives the base, and the command-line
// options are laid over it. Option text is rewritten as startup-file words, so both layers pass
// through the same reader and fail with the same kind of message. A missing default file leaves
// the base record default-constructed, while a failure in either layer ends the choice with no
// record at all.
constexpr int kCtrlZ = 0x1A;  // ends a DOS text file

// The site keywords of a text as the station reads its startup file (DOS text: CR before
// LF dropped, Ctrl-Z ends the text).
std::optional<station::SiteRecord> site_of_text(const std::string& text, const std::string& path,
                                                std::string* error) {
  size_t at = 0;
  station::StartupWords words(
      [&]() -> int {
        // Only a CR with LF right behind it is skipped; a lone CR is passed on.
        if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
          ++at;
        // The position does not move here, so further calls keep reporting the end.
        if (at >= text.size() || text[at] == kCtrlZ) return -1;
        // Without the cast a 0xFF byte would read as -1, the end mark, where char is signed.
        return static_cast<unsigned char>(text[at++]);
      },
      {});
  std::optional<station::SiteRecord> site = station::site_of_startup_file(words, path, error);
  if (!error->empty() && error->back() == '\n') error->pop_back();
  return site;
}

}  // namespace

std::string default_startup_file() {
  const char* files = std::getenv("QX_FILES");
  std::filesystem::path dir = files && *files ? files : ".";
  return (dir / "QX_START.DAT").string();
}

std::optional<station::SiteRecord> choose_site(const SiteOptions& options, std::string* error) {
  error->clear();
  station::SiteRecord site;
  std::string path = options.startup.empty() ? default_startup_file() : options.startup;
  std::error_code ec;
  // A named file is opened even when it does not exist, so that its absence is reported.
  if (!options.startup.empty() || std::filesystem::is_regular_file(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = path + ": cannot read the startup file";
      return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<station::SiteRecord> read = site_of_text(text, path, error);
    if (!read) {
      *error = path + ": " + *error;
      return std::nullopt;
    }
    site = *read;
  }
  std::string words;
  if (!options.site.empty()) {
    // "69.6,19.2" becomes "-site 69.6 19.2".
    words = "-site " + options.site;
    for (char& c : words)
      if (c == ',') c = ' ';
  }
  if (options.utc_offset) words += strprintf(" -utc_offset %.4f", *options.utc_offset);
  if (words.empty()) return site;
  std::optional<station::SiteRecord> given = site_of_text(words, "--site", error);
  if (!given) {
    *error = (options.site.empty() ? "--utc-offset" : "--site " + options.site) + ": " + *error;
    return std::nullopt;
  }
  if (given->known) site.known = true, site.place = given->place;
  // With a site alone, the startup file's offset stays in force.
  if (options.utc_offset) site.utc_offset = given->utc_offset;
  return site;
}

}  // namespace qxfile
