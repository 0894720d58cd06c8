#include "analysis/element_contact.h"

#include <cstdio>

namespace quarzel {

// Element contact comes in a later version: the run goes on without contact forces.
void build_contact_surface(ContactSurface& surface) {
  surface = ContactSurface();
  std::printf("Element contact is not available in this version: no contact forces act\n");
}

void contact_forces(double*, const double*, const double*, const double*, const double*,
                    const ContactSurface&) {}

}  // namespace quarzel
