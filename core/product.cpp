/*
 * Defines the title text; the header's extern declaration gives this const array external linkage.
 */
#include "core/product.h"

const char kProductTitle[] = "벨모라";
