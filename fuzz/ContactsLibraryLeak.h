#pragma once
// Sanitizer settings for the targets that run the contacts library: included
// by exactly one source file of each such target.
//
// The contacts library leaks a parse buffer on some malformed cards (in
// e_vcard_get_attribute, called by e_contact_get); the leak is the
// library's, and the unit tests' suppressions let it pass as well. The
// library has no frame pointers: only the slow unwinder sees its frames.
extern "C" const char* __lsan_default_suppressions() { return "leak:libebook-contacts-1.2.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
