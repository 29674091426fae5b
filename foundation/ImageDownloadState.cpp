/*
 * Defines the process-wide flag for a running download, initially false.
 */
#include "foundation/ImageDownloadState.h"

std::atomic<bool> gRunningInThread { false };
