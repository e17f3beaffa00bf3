// SPDX-License-Identifier: BSD-3-Clause
// libFuzzer entry: the first byte picks the module, the rest are its arguments.
#include "inputs.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::map<std::string, std::unique_ptr<mexhost::Module>> open;
  if (size < 1) return 0;
  const auto &names = fuzz::modules();
  const std::string &name = names[data[0] % names.size()];
  auto &slot = open[name];
  if (!slot) {
    mexhost::set_echo_warnings(false);
    mexhost::set_allocation_limit(size_t{256} << 20);
    try {
      slot = std::make_unique<mexhost::Module>(std::string(POTABLE_MODULE_DIR) + "/" + name + POTABLE_MODULE_SUFFIX);
    } catch (const std::exception &) {
      return 0;  // not built
    }
  }
  fuzz::Bytes in(data + 1, size - 1);
  fuzz::Call c = (data[0] / names.size()) % 2 ? fuzz::call(in) : fuzz::plausible(in, name);
  mexhost::CallResult r = slot->call(c.nlhs, c.pointers());
  std::string why;
  if (!fuzz::acceptable(name, r, &why)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    std::abort();
  }
  return 0;
}
