#pragma once
#include <unistd.h>
#include <sys/stat.h>
#include <iconv.h>
#include <signal.h>
#include <string>
