// factors-batch for Node: factors-cli's --batch on the WebAssembly core.
//
//   printf '10\t10\n' | node factors-batch.js
//   -> "ok\t2.59374\t0.38554\t0.16275\t6.14457\t0.06275\t15.93740\t22.89130\t3.72546\t59.37420"
//
// The launcher in batch_pre.js hands over the decimal separator as the one argument; the streams
// are the process's own, byte for byte.
#include <exception>
#include <iostream>
#include <string>

#include "calc/errors.h"
#include "calc/extended.h"
#include "cli/batch.h"

int main(int argc, char** argv) {
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  std::ios::sync_with_stdio(false);
  const std::string separator = argc > 1 ? argv[1] : ".";
  try {
    cli::runBatch(std::cin, std::cout, separator);
  } catch (...) {
    try {
      std::rethrow_exception(calc::mapAllocationFailure(std::current_exception()));
    } catch (const calc::Exception& e) {
      std::cerr << e.message() << ".\n";
      return 1;
    }
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "factors-batch: cannot write the output\n";
    return 1;
  }
  return 0;
}
