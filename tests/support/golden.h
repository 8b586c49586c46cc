// Golden pictures: a drawn picture compared pixel for pixel with one stored
// in the source tree. The drawn one is left in the test output folder;
// tools/golden/png_diff.py shows where the two differ, and
// VELMORA_UPDATE_GOLDEN=1 stores the drawn one instead.
#pragma once
#include <string>

#include "platform/image.h"

namespace testsupport {

// Compares `drawn` with tests/<folder>/golden/<name>.png.
void ExpectGoldenPicture(const plat::Rgb8Image& drawn, const std::string& folder,
                         const std::string& name);

}  // namespace testsupport
