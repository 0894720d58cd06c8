/*
 * Program entry: hands the arguments to app_main and returns its result.
 */
#include "app/app_main.h"

int main(int argc, char** argv) {
  return quarzel::app_main(argc, argv);
}
