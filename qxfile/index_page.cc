// The HTML of the night's index page.
#include "qxfile/index_page.h"

namespace qxfile {

// Builds the night's index page as one HTML string: heading, facts, links to the two summary
// files, then a figure for each product in the order given. index_page passes the heading, facts,
// file names and captions through html_escaped before joining them to the markup. The escaping is
// a single pass over the input, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b".
std::string html_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string index_page(const std::string& heading, const std::vector<std::string>& facts,
                       const std::vector<NightProduct>& products) {
  std::string h = html_escaped(heading);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + h +
      "</title>\n<style>\nbody { background: #111; color: #ddd; font-family: sans-serif; margin: "
      "1em; }\nfigure { margin: 1.5em 0; }\nimg, video { max-width: 100%; image-rendering: "
      "pixelated; }\na { color: #9cf; }\n</style>\n</head>\n<body>\n<h1>" +
      h + "</h1>\n";
  for (const std::string& f : facts) page += "<p>" + html_escaped(f) + "</p>\n";
  page +=
      "<p><a href=\"summary.csv\">summary.csv</a> &middot; <a "
      "href=\"summary.json\">summary.json</a></p>\n";
  for (const NightProduct& p : products) {
    // Both strings also go inside double-quoted attributes, which is why html_escaped has to
    // replace quotes as well as angle brackets.
    std::string file = html_escaped(p.file), caption = html_escaped(p.caption);
    page += "<figure>\n";
    // Any kind other than "movie" is shown as an image that links to its own file.
    if (p.kind == "movie")
      page += "<video src=\"" + file + "\" controls preload=\"metadata\"></video>\n";
    else
      page += "<a href=\"" + file + "\"><img src=\"" + file + "\" alt=\"" + caption + "\"></a>\n";
    page += "<figcaption>" + caption + " (<a href=\"" + file + "\">" + file +
            "</a>)</figcaption>\n</figure>\n";
  }
  return page + "</body>\n</html>\n";
}

}  // namespace qxfile
