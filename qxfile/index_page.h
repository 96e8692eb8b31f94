// The night's index page: a static HTML file beside the products that shows the
// keograms and the movies with their captions and links the summary, as a browser opening
// the file or any web server shows it (no script, nothing from elsewhere).
#pragma once

#include <string>
#include <vector>

#include "qxfile/night_summary.h"

namespace qxfile {

// `heading`: "Night of 2026-03-15"; `facts`: the lines under it (site, images, span).
std::string index_page(const std::string& heading, const std::vector<std::string>& facts,
                       const std::vector<NightProduct>& products);

// Text made safe inside HTML.
std::string html_escaped(const std::string& text);

}  // namespace qxfile
