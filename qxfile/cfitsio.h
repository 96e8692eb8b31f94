// cfitsio, opened when qxfile first writes or reads a FITS file rather than at every
// start: the library and the network libraries it brings (curl, TLS, Kerberos, LDAP)
// take about 5 ms to load and link, a sixth of what expanding a 26 MB stream takes.
#pragma once

#include <fitsio.h>

#include <string>

namespace qxfile {

// The functions of cfitsio that qxfile calls, under their long names without "fits_".
struct Cfitsio {
  decltype(&ffdkinit) create_diskfile;
  decltype(&ffdkopn) open_diskfile;
  decltype(&ffcrim) create_img;
  decltype(&ffpkys) write_key_str;
  decltype(&ffpkyj) write_key_lng;
  decltype(&ffpkyg) write_key_fixdbl;
  decltype(&ffpkls) write_key_longstr;
  decltype(&ffplsw) write_key_longwarn;
  decltype(&ffphis) write_history;
  decltype(&ffppr) write_img;
  decltype(&ffpcks) write_chksum;
  decltype(&ffgky) read_key;
  decltype(&ffgidm) get_img_dim;
  decltype(&ffgisz) get_img_size;
  decltype(&ffgpv) read_img;
  decltype(&ffclos) close_file;
  decltype(&ffgerr) get_errstatus;
  decltype(&ffcmsg) clear_errmsg;
  decltype(&fits_is_reentrant) is_reentrant;
};

// The library, loaded at the first call (from any thread); none when it cannot be, with
// `error` set ("cannot load cfitsio: reason").
const Cfitsio* cfitsio(std::string* error);

}  // namespace qxfile
