// factors: the nine end-of-period compound-interest factors for N periods at i percent.
#include "Unit1.h"
#include "vcl/application.h"
#include "vcl/error_boxes.h"

int main(int argc, char** argv) {
  vcl::halt(vcl::runApplication(
      argc, argv, [](vcl::TApplication& application, const std::string& decimalSeparator) {
        application.CreateForm(Form1, decimalSeparator);
      }));
}
