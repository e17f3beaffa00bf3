// SPDX-License-Identifier: BSD-3-Clause
#include "network/sample.h"
#include "network/write.h"

#include <gtest/gtest.h>
