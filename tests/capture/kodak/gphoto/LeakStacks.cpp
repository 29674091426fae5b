// libgphoto2's drivers are unloaded after they were asked what they support,
// and they have no frame pointers: the fast unwinder stops in them, short of
// the libgphoto2 frames by which tests/lsan.supp recognises what they leave
// behind. These tests record their allocations with the full unwinder.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
