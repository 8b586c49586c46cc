/*
 * One constant string; including its header gives it external linkage despite the const.
 */
#include "core/product.h"

namespace app {
const char kProductTitle[] = "벨모라";
}
