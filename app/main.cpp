// factors: the nine end-of-period compound-interest factors for N periods at i percent.
#include "Unit1.h"
#include "vcl/application.h"

int main(int argc, char** argv) {
  return vcl::runApplication(
      argc, argv, [](vcl::TApplication& application, const std::string& decimalSeparator) {
        application.CreateForm(Form1, decimalSeparator);
      });
}
