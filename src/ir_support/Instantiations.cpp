// The library's own instances of the IR's header templates.
