// The test rig grows here.
