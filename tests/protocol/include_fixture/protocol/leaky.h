#pragma once

#include <string>

#include "protocol/link.h"
#include "serial/serial_link.h"
