/*
 * Defines the shared atomic flag gRunningInThread, which starts out false.
 */
#include "net/ImageDownloadState.h"

std::atomic<bool> gRunningInThread { false };
