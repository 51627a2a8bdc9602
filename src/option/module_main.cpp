// The plug-in module: everything comes from the option library, linked whole.
