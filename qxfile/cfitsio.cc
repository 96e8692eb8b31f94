// cfitsio's functions looked up in the library by their names, once.
#include "qxfile/cfitsio.h"

#include <dlfcn.h>

namespace qxfile {

namespace {

struct Loaded {
  Cfitsio functions{};
  std::string error;
};

Loaded load() {
  Loaded loaded;
  // RTLD_NOW resolves the library's function references while it loads, so a missing one fails
  // here with a message and not in the middle of a later call.
  void* library = dlopen(QX_CFITSIO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    loaded.error = std::string("cannot load cfitsio: ") + dlerror();
    return loaded;
  }
  // Taking the pointer by reference lets its declared type supply the cast, so a symbol name must
  // be paired with its own member: the compiler cannot check it. Only the first missing name is
  // kept in the error.
  auto bind = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    if (!function && loaded.error.empty())
      loaded.error = std::string("cannot load cfitsio: ") + QX_CFITSIO_SONAME + " has no " + name;
  };
  Cfitsio& f = loaded.functions;
  bind(f.create_diskfile, "ffdkinit");
  bind(f.open_diskfile, "ffdkopn");
  bind(f.create_img, "ffcrim");
  bind(f.write_key_str, "ffpkys");
  bind(f.write_key_lng, "ffpkyj");
  bind(f.write_key_fixdbl, "ffpkyg");
  bind(f.write_key_longstr, "ffpkls");
  bind(f.write_key_longwarn, "ffplsw");
  bind(f.write_history, "ffphis");
  bind(f.write_img, "ffppr");
  bind(f.write_chksum, "ffpcks");
  bind(f.read_key, "ffgky");
  bind(f.get_img_dim, "ffgidm");
  bind(f.get_img_size, "ffgisz");
  bind(f.read_img, "ffgpv");
  bind(f.close_file, "ffclos");
  bind(f.get_errstatus, "ffgerr");
  bind(f.clear_errmsg, "ffcmsg");
  bind(f.is_reentrant, "fits_is_reentrant");
  return loaded;
}

}  // namespace

const Cfitsio* cfitsio(std::string* error) {
  // The static runs load() once, with other threads waiting for it. A failure is kept too: later
  // calls return the same error without trying again.
  static const Loaded loaded = load();
  if (loaded.error.empty()) return &loaded.functions;
  *error = loaded.error;
  return nullptr;
}

}  // namespace qxfile
