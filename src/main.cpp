// Welm: lokale Betriebe ohne gute Website finden und als Kunden gewinnen.
#include "platform/application.h"

int main(int argc, char** argv) { return welm::start_application(argc, argv); }
